import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen } from '@testing-library/react';
import { installFakeShell } from '@/test/fakeShell';
import { ErrorBoundary } from './ErrorBoundary';

let shell: ReturnType<typeof installFakeShell> | null = null;
afterEach(() => {
  shell?.remove();
  vi.restoreAllMocks();
});

describe('ErrorBoundary', () => {
  it('logs a render failure, shows the fallback and renders again on "Try again"', async () => {
    shell = installFakeShell({ log_frontend: () => null });
    vi.spyOn(console, 'error').mockImplementation(() => {});
    let broken = true;
    function View() {
      if (broken) throw new Error('view exploded');
      return <p>view ok</p>;
    }
    render(
      <ErrorBoundary>
        <View />
      </ErrorBoundary>,
    );
    expect(screen.getByText('Something went wrong')).toBeTruthy();
    expect(screen.getByText('view exploded')).toBeTruthy();
    await act(async () => {});
    const logged = shell.calls.find((c) => c.cmd === 'log_frontend');
    expect(logged?.args).toMatchObject({ scope: 'frontend.error', message: 'view exploded', meta: { errorCode: 'FRONTEND_RENDER_ERROR', name: 'Error' } });
    broken = false;
    fireEvent.click(screen.getByText('Try again'));
    expect(screen.getByText('view ok')).toBeTruthy();
  });
});
