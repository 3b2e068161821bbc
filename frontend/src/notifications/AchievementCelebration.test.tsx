import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fireEvent, render, screen } from '@testing-library/react';
import i18n from '@/i18n';
import { AchievementCelebration } from './AchievementCelebration';
import { achievement } from '@/achievements/testFixtures';
import { raise, tick } from '@/test/helpers';


beforeEach(async () => {
  await i18n.changeLanguage('en-US');
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe('unlock celebration', () => {
  it('celebrates epic and legendary unlocks, the newer replacing the older, and closes from the backdrop', async () => {
    const Drawn = () => <svg data-testid="badge-art" />;
    render(<AchievementCelebration badges={{ drawn: Drawn }} />);
    raise('achievement-celebration', achievement('plain', 'rare'));
    expect(screen.queryByTestId('achievement-celebration')).toBeNull();
    raise('achievement-celebration', achievement('first', 'epic'));
    raise('achievement-celebration', achievement('drawn', 'legendary'));
    await tick(20);
    expect(screen.getByTestId('achievement-celebration').dataset.achievement).toBe('drawn');
    expect(screen.getByTestId('achievement-celebration').className).toContain('opacity-100');
    expect(screen.getByTestId('badge-art')).toBeTruthy();
    expect(screen.getByText('+50 pts')).toBeTruthy();
    fireEvent.click(screen.getByTestId('celebration-content'));
    expect(screen.getByTestId('achievement-celebration').className).toContain('opacity-100');
    fireEvent.click(screen.getByTestId('achievement-celebration'));
    await tick(300);
    expect(screen.queryByTestId('achievement-celebration')).toBeNull();
    // Without a drawing the record's own emoji stands in.
    raise('achievement-celebration', achievement('first', 'epic'));
    await tick(20);
    expect(screen.getByTestId('celebration-badge').textContent).toBe('🎖️');
  });
});
