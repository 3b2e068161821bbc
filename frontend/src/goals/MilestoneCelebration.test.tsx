import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fireEvent, render, screen } from '@testing-library/react';
import i18n from '@/i18n';
import { tick } from '@/test/helpers';
import { MilestoneCelebration } from './MilestoneCelebration';
import { createMilestonePoller } from './milestonePoller';
import type { MilestoneEvent } from './types';

const m = (id: string, milestoneType: string): MilestoneEvent => ({ id, milestoneType, triggeredAt: '', seen: false, cooldownUntil: '' });

beforeEach(async () => {
  await i18n.changeLanguage('en-US');
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

/** A poller over a native side that hands out each queued list once. */
function queuedPoller(first: MilestoneEvent[]) {
  let pending = first;
  const invoke = vi.fn(async (cmd: string) => {
    if (cmd !== 'get_pending_milestones') return null as never;
    const out = pending;
    pending = [];
    return out as never;
  });
  return { poller: createMilestonePoller({ invoke, enabled: () => true }), queue: (next: MilestoneEvent[]) => (pending = next) };
}

describe('MilestoneCelebration', () => {
  it('shows received milestones one after another, closing by itself, by the button or the backdrop', async () => {
    const { poller, queue } = queuedPoller([m('a', 'focus_60min')]);
    render(<MilestoneCelebration poller={poller} />);
    await tick(0);
    expect(screen.getByTestId('milestone-title').textContent).toBe('One Full Hour of Focus!');
    expect(screen.getByText('Focus Milestone')).toBeTruthy();

    // Left alone it closes after 4 s and is gone 300 ms later.
    await tick(3999);
    expect(screen.getByTestId('milestone-celebration').className).toContain('opacity-100');
    await tick(1);
    expect(screen.getByTestId('milestone-celebration').className).toContain('opacity-0');
    await tick(300);
    expect(screen.queryByTestId('milestone-celebration')).toBeNull();

    // An unknown type looks like the 25-minute milestone; a click on the card itself does nothing.
    queue([m('b', 'focus_7min'), m('c', 'focus_90min')]);
    await tick(30_000);
    expect(screen.getByTestId('milestone-title').textContent).toBe('25 Minutes of Focus!');
    fireEvent.click(screen.getByTestId('milestone-card'));
    expect(screen.getByTestId('milestone-celebration').className).toContain('opacity-100');
    fireEvent.click(screen.getByTestId('milestone-close'));
    await tick(300);
    expect(screen.queryByTestId('milestone-celebration')).toBeNull();

    queue([m('d', 'focus_25min')]);
    await tick(30_000);
    expect(screen.getByTestId('milestone-title').textContent).toBe('90 Minutes of Continuous Focus!');
    fireEvent.click(screen.getByTestId('milestone-celebration'));
    await tick(300);
    expect(screen.queryByTestId('milestone-celebration')).toBeNull();
  });

  it('shows a second delivery only after the first has closed', async () => {
    const { poller, queue } = queuedPoller([m('a', 'focus_25min')]);
    render(<MilestoneCelebration poller={poller} />);
    await tick(0);
    queue([m('b', 'focus_90min')]);
    await poller.poll();
    await tick(0);
    expect(screen.getByTestId('milestone-title').textContent).toBe('25 Minutes of Focus!');
    await tick(4000);
    expect(screen.getByTestId('milestone-title').textContent).toBe('25 Minutes of Focus!');
    await tick(300);
    expect(screen.getByTestId('milestone-title').textContent).toBe('90 Minutes of Continuous Focus!');
  });
});
