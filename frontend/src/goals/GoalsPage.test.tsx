import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen } from '@testing-library/react';
import i18n from '@/i18n';
import { failingUntilRecovered, installFakeShell } from '@/test/fakeShell';
import { tick } from '@/test/helpers';
import { GoalsPage } from './GoalsPage';
import type { Goal, GoalWithProgress } from './types';

let shell: ReturnType<typeof installFakeShell> | null = null;

beforeEach(async () => {
  await i18n.changeLanguage('en-US');
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  shell?.remove();
  shell = null;
  vi.restoreAllMocks();
  vi.useRealTimers();
});

function withProgress(g: Goal, currentValue: number, completed: boolean): GoalWithProgress {
  return {
    ...g,
    progress: { id: `${g.goalId}_d`, goalId: g.goalId, date: 'd', currentValue, targetValue: g.targetValue, completed, completedAt: null },
  };
}

/** A native side holding goals in memory, measuring every goal at a fixed value. */
function goalStore(measure = 5400) {
  const goals: Goal[] = [];
  return {
    goals,
    handlers: {
      get_goals_with_progress: () => goals.map((g) => withProgress(g, measure, g.isLimit ? measure <= g.targetValue : measure >= g.targetValue)),
      create_goal: ({ goal }: Record<string, unknown>) => {
        goals.unshift(goal as Goal);
        return null;
      },
      delete_goal: ({ goalId }: Record<string, unknown>) => {
        goals.splice(goals.findIndex((g) => g.goalId === goalId), 1);
        return null;
      },
      get_daily_summary: ({ date }: Record<string, unknown>) => ({ date, totalActiveSec: 0, focusSec: 0 }),
    },
  };
}

const settle = () => act(async () => {
  await new Promise((r) => setTimeout(r, 0));
});

describe('GoalsPage', () => {
  it('shows the empty state with its line break, then creates, shows and deletes a goal', async () => {
    const store = goalStore();
    shell = installFakeShell(store.handlers);
    render(<GoalsPage />);
    await settle();
    expect(screen.getByTestId('goals-empty-title').textContent).toBe('No goals set yet\nClick "New Goal" to get started');

    fireEvent.click(screen.getByTestId('add-goal'));
    await settle();
    // No history: the template suggestion for a focus goal, applied by a click.
    expect(screen.getByTestId('goal-suggestion').textContent).toBe('💡 建议从 3 小时开始（点击应用）');
    fireEvent.change(screen.getByTestId('goal-name'), { target: { value: 'Deep work' } });
    fireEvent.click(screen.getByTestId('goal-suggestion'));
    expect((screen.getByTestId('goal-target') as HTMLInputElement).value).toBe('3');
    fireEvent.change(screen.getByTestId('goal-target'), { target: { value: '2' } });
    fireEvent.click(screen.getByTestId('goal-create'));
    await settle();

    expect(screen.queryByTestId('goal-dialog')).toBeNull();
    const sent = shell.calls.find((c) => c.cmd === 'create_goal')!.args.goal as Goal;
    expect(sent).toMatchObject({ goalType: 'daily_focus', name: 'Deep work', targetValue: 7200, targetUnit: 'seconds', isLimit: false, categoryId: null });
    expect(sent.goalId).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    const card = screen.getByTestId(`goal-card-${sent.goalId}`);
    expect(card.querySelector('[data-testid=goal-amount]')!.textContent).toBe('1h 30m / 2h');
    expect(card.querySelector('[data-testid=goal-percent]')!.textContent).toBe('75%');
    expect(card.querySelector('[data-testid=goal-bar]')!.getAttribute('aria-valuenow')).toBe('75');

    // The fields are emptied after a creation.
    fireEvent.click(screen.getByTestId('new-goal'));
    expect((screen.getByTestId('goal-name') as HTMLInputElement).value).toBe('');
    fireEvent.click(screen.getByLabelText('Close'));

    fireEvent.click(card.querySelector('[data-testid=goal-delete]')!);
    await settle();
    expect(shell.calls.filter((c) => c.cmd === 'delete_goal').map((c) => c.args)).toEqual([{ goalId: sent.goalId }]);
    expect(screen.getByTestId('goals-empty')).toBeTruthy();
  });

  it('shows a failed load as an error, not as "no goals", and loads again on retry', async () => {
    const store = goalStore();
    store.goals.push({
      goalId: 'g1', goalType: 'daily_focus', name: 'Deep work', targetValue: 3600, targetUnit: 'seconds', categoryId: null,
      isLimit: false, enabled: true, createdAt: '2026-03-01T00:00:00Z', updatedAt: '2026-03-01T00:00:00Z',
    });
    const read = failingUntilRecovered('获取目标失败: database is locked', store.handlers.get_goals_with_progress);
    shell = installFakeShell({ ...store.handlers, get_goals_with_progress: read });
    render(<GoalsPage />);
    await settle();
    expect(console.error).toHaveBeenCalledWith('加载目标失败:', '获取目标失败: database is locked');
    expect(screen.queryByTestId('goals-empty')).toBeNull();
    expect(screen.getByTestId('goals-load-error').textContent).toBe('Could not load this data.Retry');
    read.recover();
    fireEvent.click(screen.getByTestId('goals-load-error-retry'));
    await settle();
    expect(screen.queryByTestId('goals-load-error')).toBeNull();
    expect(screen.getByTestId('goal-list').textContent).toContain('Deep work');
  });

  it('marks a met goal completed and shows a limit goal over its target as full but not completed', async () => {
    const store = goalStore(10800);
    const base = { targetUnit: 'seconds', categoryId: null, enabled: true, createdAt: '', updatedAt: '' };
    store.goals.push(
      { ...base, goalId: 'limit', goalType: 'category_limit', name: 'Limit', targetValue: 7200, isLimit: true },
      { ...base, goalId: 'met', goalType: 'daily_active', name: 'Met', targetValue: 3600, isLimit: false },
    );
    shell = installFakeShell(store.handlers);
    render(<GoalsPage />);
    await settle();
    const limit = screen.getByTestId('goal-card-limit');
    expect([limit.dataset.completed, limit.querySelector('[data-testid=goal-percent]')!.textContent]).toEqual(['false', '100%']);
    const met = screen.getByTestId('goal-card-met');
    expect(met.dataset.completed).toBe('true');
    expect(met.querySelector('[data-testid=goal-completed]')!.textContent).toBe('Completed');
  });

  it('keeps the dialog and its values when the creation fails, and does nothing without a target', async () => {
    const store = goalStore();
    shell = installFakeShell({ ...store.handlers, create_goal: () => { throw 'UNIQUE constraint failed'; } });
    render(<GoalsPage />);
    await settle();
    fireEvent.click(screen.getByTestId('new-goal'));
    fireEvent.click(screen.getByTestId('goal-type-efficiency'));
    expect(screen.queryByTestId('goal-suggestion')).toBeNull();
    fireEvent.change(screen.getByTestId('goal-name'), { target: { value: 'Sharp' } });
    fireEvent.click(screen.getByTestId('goal-create'));
    await settle();
    expect(shell.calls.some((c) => c.cmd === 'create_goal')).toBe(false);
    fireEvent.change(screen.getByTestId('goal-target'), { target: { value: '70.9' } });
    fireEvent.click(screen.getByTestId('goal-create'));
    await settle();
    expect(shell.calls.find((c) => c.cmd === 'create_goal')!.args.goal).toMatchObject({ targetValue: 70, targetUnit: 'percent' });
    expect(console.error).toHaveBeenCalledWith('创建目标失败:', 'UNIQUE constraint failed');
    expect((screen.getByTestId('goal-name') as HTMLInputElement).value).toBe('Sharp');
  });

  it.each([
    ['daily_focus', '-1', 'Enter a target from 0 to 24 hours', '25', '24', { targetValue: 86400 }],
    ['efficiency', '-1', 'Enter a target from 0 to 100 percent', '120', '0', { targetValue: 0 }],
  ] as const)('says a %s target of %s or %s is out of range and sends none until it fits', async (type, low, message, high, fits, sent) => {
    const store = goalStore();
    shell = installFakeShell(store.handlers);
    render(<GoalsPage />);
    await settle();
    fireEvent.click(screen.getByTestId('new-goal'));
    fireEvent.click(screen.getByTestId(`goal-type-${type}`));
    fireEvent.change(screen.getByTestId('goal-name'), { target: { value: 'Bounded' } });
    for (const typed of [low, high]) {
      fireEvent.change(screen.getByTestId('goal-target'), { target: { value: typed } });
      fireEvent.click(screen.getByTestId('goal-create'));
      await settle();
      expect(screen.getByTestId('goal-target-range').textContent).toBe(message);
    }
    expect(shell.calls.some((c) => c.cmd === 'create_goal')).toBe(false);
    fireEvent.change(screen.getByTestId('goal-target'), { target: { value: fits } });
    expect(screen.queryByTestId('goal-target-range')).toBeNull();
    fireEvent.click(screen.getByTestId('goal-create'));
    await settle();
    expect(shell.calls.find((c) => c.cmd === 'create_goal')!.args.goal).toMatchObject(sent);
  });

  it('creates a category limit of 0 hours, the spinner\'s least value', async () => {
    const store = goalStore(0);
    shell = installFakeShell({
      ...store.handlers,
      get_categories: () => [{ categoryId: 'my_games', name: 'Games', color: '#111', scoreDefault: 0 }],
    });
    render(<GoalsPage />);
    await settle();
    fireEvent.click(screen.getByTestId('new-goal'));
    fireEvent.click(screen.getByTestId('goal-type-category_limit'));
    await settle();
    expect(screen.getByTestId('goal-target').getAttribute('min')).toBe('0');
    fireEvent.change(screen.getByTestId('goal-name'), { target: { value: 'No games today' } });
    fireEvent.change(screen.getByTestId('goal-category'), { target: { value: 'my_games' } });
    fireEvent.change(screen.getByTestId('goal-target'), { target: { value: '0' } });
    fireEvent.click(screen.getByTestId('goal-create'));
    await settle();
    expect(screen.queryByTestId('goal-target-range')).toBeNull();
    expect(shell.calls.find((c) => c.cmd === 'create_goal')!.args.goal).toMatchObject({
      goalType: 'category_limit', categoryId: 'my_games', isLimit: true, targetValue: 0,
    });
    expect(screen.getByTestId('goal-card-' + store.goals[0].goalId).dataset.completed).toBe('true');
  });

  it.each([
    ['en-US', 'Please choose a category for this goal'],
    ['zh-CN', '请为此目标选择一个分类'],
  ])('asks for the category of a category limit goal (%s) and sends the one chosen', async (lang, message) => {
    await i18n.changeLanguage(lang);
    const store = goalStore();
    const categories = [
      { categoryId: 'cat_dev', name: 'Development', color: '#000', scoreDefault: 1 },
      { categoryId: 'my_games', name: 'Games', color: '#111', scoreDefault: 0 },
    ];
    shell = installFakeShell({ ...store.handlers, get_categories: () => categories });
    render(<GoalsPage />);
    await settle();
    fireEvent.click(screen.getByTestId('new-goal'));
    expect(screen.queryByTestId('goal-category')).toBeNull();
    fireEvent.click(screen.getByTestId('goal-type-category_limit'));
    await settle();
    fireEvent.change(screen.getByTestId('goal-name'), { target: { value: 'Less games' } });
    fireEvent.change(screen.getByTestId('goal-target'), { target: { value: '1' } });
    fireEvent.click(screen.getByTestId('goal-create'));
    await settle();
    expect(screen.getByTestId('goal-category-required').textContent).toBe(message);
    expect(shell.calls.some((c) => c.cmd === 'create_goal')).toBe(false);
    const options = [...screen.getByTestId('goal-category').querySelectorAll('option')].map((o) => o.value);
    expect(options).toEqual(['', 'cat_dev', 'my_games']);
    fireEvent.change(screen.getByTestId('goal-category'), { target: { value: 'my_games' } });
    expect(screen.queryByTestId('goal-category-required')).toBeNull();
    fireEvent.click(screen.getByTestId('goal-create'));
    await settle();
    expect(shell.calls.find((c) => c.cmd === 'create_goal')!.args.goal).toMatchObject({
      goalType: 'category_limit', categoryId: 'my_games', isLimit: true, targetValue: 3600,
    });
  });

  it('keeps a newer list when an older load answers late', async () => {
    vi.useFakeTimers();
    const answers: ((v: unknown) => void)[] = [];
    const base = { goalType: 'daily_focus', targetValue: 3600, targetUnit: 'seconds', categoryId: null, isLimit: false, enabled: true, createdAt: '', updatedAt: '', progress: null };
    shell = installFakeShell({
      get_goals_with_progress: () => new Promise((resolve) => answers.push(resolve)),
      delete_goal: () => null,
    });
    render(<GoalsPage />);
    await tick(0);
    answers[0]([{ ...base, goalId: 'a', name: 'A' }]);
    await tick(0);
    // The timer's load goes out, then the deletion's; the later one answers first.
    await tick(30_000);
    fireEvent.click(screen.getByTestId('goal-card-a').querySelector('[data-testid=goal-delete]')!);
    await tick(0);
    expect(answers).toHaveLength(3);
    answers[2]([]);
    await tick(0);
    answers[1]([{ ...base, goalId: 'a', name: 'A' }]);
    await tick(0);
    expect(screen.queryByTestId('goal-card-a')).toBeNull();
    expect(screen.getByTestId('goals-empty')).toBeTruthy();
  });

  it('shows the suggestion of the chosen type even when an earlier type answers later', async () => {
    const focusDays: ((v: unknown) => void)[] = [];
    const h = 3600;
    shell = installFakeShell({
      get_goals_with_progress: () => [],
      get_daily_summary: ({ date }) =>
        focusDays.length < 7
          ? new Promise((resolve) => focusDays.push(resolve))
          : { date, totalActiveSec: 2 * h, focusSec: 0 },
    });
    render(<GoalsPage />);
    await settle();
    fireEvent.click(screen.getByTestId('new-goal'));
    await settle();
    expect(focusDays).toHaveLength(7);
    fireEvent.click(screen.getByTestId('goal-type-daily_active'));
    await settle();
    expect(screen.getByTestId('goal-suggestion').textContent).toBe('💡 根据近 7 天数据，建议设为 2.2 小时（点击应用）');
    focusDays.forEach((resolve) => resolve({ date: 'd', totalActiveSec: 0, focusSec: 5 * h }));
    await settle();
    expect(screen.getByTestId('goal-suggestion').textContent).toBe('💡 根据近 7 天数据，建议设为 2.2 小时（点击应用）');
  });
});
