import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen, within } from '@testing-library/react';
import i18n from '@/i18n';
import { failingUntilRecovered, installFakeShell } from '@/test/fakeShell';
import { AchievementsPage } from './AchievementsPage';
import { entry } from './testFixtures';

let shell: ReturnType<typeof installFakeShell> | null = null;

beforeEach(async () => {
  await i18n.changeLanguage('en-US');
});
afterEach(() => {
  shell?.remove();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const LIST = [
  entry({ achievementId: 'ach_first_day', name: '初次启程', unlocked: true, unlockedAt: '2026-03-10T08:00:00Z', progress: 100, points: 10 }),
  entry({ achievementId: 'ach_focus_1h', progress: 45, points: 20 }),
  entry({ achievementId: 'ach_custom', name: '自定义成就', description: '只有中文', category: 'intermediate', rarity: 'rare', points: 30 }),
  entry({ achievementId: 'ach_code_maniac', category: 'hidden', hidden: true, rarity: 'epic', points: 80 }),
  entry({ achievementId: 'ach_spring_focus', category: 'intermediate', startDate: '03-01', endDate: '03-31', points: 80, rarity: 'epic' }),
];

async function open(list = LIST) {
  shell = installFakeShell({ get_achievements_with_status: () => list });
  render(<AchievementsPage />);
  await act(async () => {});
}

describe('AchievementsPage', () => {
  it('counts and groups the visible entries and keeps hidden locked ones out of every tab', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(2026, 2, 10, 20));
    await open();
    expect(shell!.calls.map((c) => c.cmd)).toEqual(['get_achievements_with_status']);
    expect(screen.getByTestId('ach-unlocked').textContent).toBe('1 / 4');
    expect(screen.getByTestId('ach-points').textContent).toBe('10');
    expect(screen.getByTestId('ach-completion').textContent).toBe('25%');
    expect(screen.queryByTestId('ach-section-hidden')).toBeNull();
    expect(screen.queryByTestId('ach-card-ach_code_maniac')).toBeNull();
    const first = screen.getByTestId('ach-card-ach_first_day');
    expect(first.textContent).toContain('First Steps');
    expect(first.textContent).toContain('Mar 10 Unlocked');
    expect(within(first).getByTestId('new-badge').textContent).toBe('NEW');
    expect(within(screen.getByTestId('ach-card-ach_focus_1h')).getByTestId('ach-progress').textContent).toBe('45%');
    expect(within(screen.getByTestId('ach-card-ach_custom')).queryByTestId('ach-progress')).toBeNull();
    // no English text for this id: the stored Chinese texts stand
    expect(screen.getByTestId('ach-card-ach_custom').textContent).toContain('自定义成就');
    expect(within(screen.getByTestId('ach-card-ach_spring_focus')).getByTestId('season-tag').textContent).toBe('21d left');
    fireEvent.click(screen.getByTestId('ach-tab-hidden'));
    expect(screen.queryAllByTestId(/^ach-card-/)).toHaveLength(0);
    fireEvent.click(screen.getByTestId('ach-tab-intermediate'));
    expect(screen.queryAllByTestId(/^ach-card-/).map((e) => e.dataset.testid)).toEqual(['ach-card-ach_custom', 'ach-card-ach_spring_focus']);
  });

  it('opens the detail of a picked card and closes it again', async () => {
    await open();
    fireEvent.click(screen.getByTestId('ach-card-ach_focus_1h'));
    const detail = screen.getByTestId('ach-detail');
    expect(detail.textContent).toContain('Focus Starter');
    expect(detail.textContent).toContain('45%');
    expect(detail.textContent).toContain('Locked');
    fireEvent.click(within(detail).getByTestId('modal-close'));
    expect(screen.queryByTestId('ach-detail')).toBeNull();
  });

  it('shows a failed load as an error in place of the counters, and loads again on retry', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    await i18n.changeLanguage('zh-CN');
    const read = failingUntilRecovered('获取成就失败: disk I/O error', () => LIST);
    shell = installFakeShell({ get_achievements_with_status: read });
    render(<AchievementsPage />);
    await act(async () => {});
    expect(error).toHaveBeenCalledWith('加载成就失败:', '获取成就失败: disk I/O error');
    expect(screen.getByTestId('ach-load-error').textContent).toBe('数据加载失败。重试');
    expect(screen.queryByTestId('ach-unlocked')).toBeNull();
    read.recover();
    fireEvent.click(screen.getByTestId('ach-load-error-retry'));
    await act(async () => {});
    expect(screen.queryByTestId('ach-load-error')).toBeNull();
    expect(screen.getByTestId('ach-unlocked').textContent).toBe('1 / 4');
  });
});
