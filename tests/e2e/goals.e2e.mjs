import path from 'node:path';
import { ARTIFACTS, call, dbExec, dbRows, eventually, expect, holdWhileShown, openPage, readUntil, recordCommands, settled, SHOT, signIn } from './harness.mjs';

const pad = (n) => String(n).padStart(2, '0');
const localDate = (d) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
const utcText = (d) => d.toISOString().replace(/\.\d{3}Z$/, '+00:00');

function goal(goalId, goalType, name, targetValue, extra = {}) {
  const now = new Date().toISOString();
  return {
    goalId, goalType, name, targetValue, targetUnit: goalType === 'efficiency' ? 'percent' : 'seconds', categoryId: null,
    isLimit: goalType === 'category_limit', enabled: true, createdAt: now, updatedAt: now, ...extra,
  };
}

/** The desktop notifications among the commands, as "title | body". */
const notifications = (sent) => sent.filter((c) => c.cmd === 'send_notification').map((c) => `${c.args.title} | ${c.args.body}`);

/** The position of the first command `cmd` sent after position `from` (and answered, with `answered`), or -1. */
const sentAfter = (sent, from, cmd, answered = false) => sent.findIndex((c, i) => i > from && c.cmd === cmd && (!answered || c.answered));

async function openGoals(ctx) {
  await ctx.page.getByTestId('nav-goals').click();
  await ctx.page.getByTestId('view-goals').waitFor();
}

function noPageErrors(page) {
  expect(page.errors.length === 0, `page errors: ${page.errors.join('\n')}`);
}

export const tests = [
  ["shows today's goals with their measured progress", async (ctx) => {
    const { host } = ctx;
    await call(host, 'set_kv_setting', { key: 'onboarding_completed', value: new Date().toISOString() });
    // 90 minutes of editor time today, mapped to the development category, so it is focus time too.
    dbExec(host, "INSERT INTO apps (app_id, process_name, display_name) VALUES ('e2e-editor', 'e2e-editor', 'E2E Editor')");
    dbExec(host, "INSERT INTO user_app_categories (app_id, category_id, created_at, updated_at) VALUES ('e2e-editor', 'cat_dev', '2026-01-01T00:00:00+00:00', '2026-01-01T00:00:00+00:00')");
    const midnight = new Date();
    midnight.setHours(0, 1, 0, 0);
    const end = new Date(midnight.getTime() + 5400 * 1000);
    dbExec(host, `INSERT INTO activity_events (id, ts_start, ts_end, app_id, idle) VALUES ('e2e-ev-1', '${utcText(midnight)}', '${utcText(end)}', 'e2e-editor', 0)`);
    await call(host, 'create_goal', { goal: goal('e2e-focus', 'daily_focus', 'Deep work', 7200) });
    await call(host, 'create_goal', { goal: goal('e2e-eff', 'efficiency', 'Sharp day', 70) });

    ctx.page = await openPage(ctx.browser, host);
    await signIn(ctx.page);
    await ctx.page.setViewportSize({ width: 1600, height: 1000 });
    await openGoals(ctx);
    const card = ctx.page.getByTestId('goal-card-e2e-focus');
    await card.waitFor();
    expect((await card.getByTestId('goal-amount').textContent()) === '1h 30m / 2h', 'focus amount');
    expect((await card.getByTestId('goal-percent').textContent()) === '75%', 'focus percent');
    const eff = ctx.page.getByTestId('goal-card-e2e-eff');
    expect((await eff.getByTestId('goal-amount').textContent()) === '100% / 70%', 'efficiency amount');
    expect((await eff.getAttribute('data-completed')) === 'true', 'efficiency goal met');
    const rows = dbRows(host, `SELECT current_value, completed FROM goal_progress WHERE goal_id = 'e2e-focus' AND date = '${localDate(new Date())}'`);
    expect(rows[0]?.current_value === 5400 && rows[0]?.completed === 0, `progress row ${JSON.stringify(rows)}`);
    await ctx.page.screenshot({ path: path.join(ARTIFACTS, 'goals-dark-wide.png') });
    noPageErrors(ctx.page);
  }],

  ['creates a goal from the dialog, then deletes it', async ({ page, host }) => {
    await page.getByTestId('new-goal').click();
    await page.getByTestId('goal-type-daily_active').click();
    // Only today has activity: the type's default is suggested.
    const suggestion = page.getByTestId('goal-suggestion');
    await eventually(async () => (await suggestion.textContent()) === '💡 建议从 6 小时开始（点击应用）', 'active-time default suggested');
    await page.getByTestId('goal-name').fill('Active hour');
    await page.getByTestId('goal-target').fill('1');
    await page.screenshot({ path: path.join(ARTIFACTS, 'goals-dialog-dark.png') });
    await page.getByTestId('goal-create').click();
    await eventually(async () => (await page.getByTestId('goal-dialog').count()) === 0, 'dialog closed');
    const stored = dbRows(host, "SELECT goal_id, target_value, target_unit, is_limit FROM goals WHERE name = 'Active hour'");
    expect(stored.length === 1 && stored[0].target_value === 3600 && stored[0].target_unit === 'seconds' && stored[0].is_limit === 0,
      `stored ${JSON.stringify(stored)}`);
    const card = page.getByTestId(`goal-card-${stored[0].goal_id}`);
    await card.waitFor();
    expect((await card.getAttribute('data-completed')) === 'true', '90 active minutes meet one hour');
    await card.getByTestId('goal-delete').click();
    await eventually(async () => (await card.count()) === 0, 'card gone');
    expect(dbRows(host, `SELECT count(*) AS n FROM goals WHERE goal_id = '${stored[0].goal_id}'`)[0].n === 0, 'goal row deleted');
    expect(dbRows(host, `SELECT count(*) AS n FROM goal_progress WHERE goal_id = '${stored[0].goal_id}'`)[0].n === 0, 'progress rows deleted');
    // A category limit of 0 hours ("none of it today") is taken as typed.
    await page.getByTestId('new-goal').click();
    await page.getByTestId('goal-type-category_limit').click();
    await page.getByTestId('goal-name').fill('No media');
    await page.getByTestId('goal-category').selectOption('cat_media');
    await page.getByTestId('goal-target').fill('0');
    await page.getByTestId('goal-create').click();
    await eventually(async () => (await page.getByTestId('goal-dialog').count()) === 0, 'zero-limit dialog closed');
    const zero = dbRows(host, "SELECT goal_id, target_value, is_limit, category_id FROM goals WHERE name = 'No media'");
    expect(zero.length === 1 && zero[0].target_value === 0 && zero[0].is_limit === 1 && zero[0].category_id === 'cat_media',
      `stored ${JSON.stringify(zero)}`);
    await page.getByTestId(`goal-card-${zero[0].goal_id}`).getByTestId('goal-delete').click();
    await eventually(async () => (await page.getByTestId(`goal-card-${zero[0].goal_id}`).count()) === 0, 'zero-limit card gone');
    noPageErrors(page);
  }],

  ['celebrates a focus milestone once and marks it seen', async (ctx) => {
    const { host } = ctx;
    const now = new Date();
    dbExec(host, `INSERT INTO milestone_events (id, milestone_type, triggered_at, seen, cooldown_until) VALUES
      ('e2e-ms-1', 'focus_60min', '${utcText(now)}', 0, '${utcText(new Date(now.getTime() + 3600_000))}')`);
    // It closes itself after four seconds, and an unlock toast after five:
    // from this start on they wait while shown, so that the test reads and
    // presses them on a busy machine too.
    await ctx.page.addInitScript(holdWhileShown, ['milestone-celebration', 'achievement-toast']);
    ctx.commands = recordCommands(ctx.page);
    // A new start of the front end polls at once.
    await ctx.page.reload();
    await ctx.page.getByTestId('app-frame').waitFor();
    const overlay = ctx.page.getByTestId('milestone-celebration');
    await overlay.waitFor();
    expect((await ctx.page.getByTestId('milestone-title').textContent()) === 'One Full Hour of Focus!', 'title');
    await ctx.page.getByTestId('milestone-close').click({ force: true });
    await overlay.waitFor({ state: 'detached' });
    await eventually(() => dbRows(host, "SELECT seen FROM milestone_events WHERE id = 'e2e-ms-1'")[0].seen === 1, 'marked seen');
    noPageErrors(ctx.page);
  }],

  ['announces a goal met after start once, and shows unlock toasts and the celebration', async (ctx) => {
    const { page, host, commands } = ctx;
    // The background checks' first pass after the reload only primes: what is
    // met by then is remembered, not announced. The pass is done once the
    // check-in figures it asks for last have come; a goal met after that is news.
    const loaded = commands.findLastIndex((c) => c.cmd === '#load');
    await readUntil(() => sentAfter(commands, loaded, 'get_check_in_stats', true), (i) => i >= 0, 'the first pass after the reload');
    await call(host, 'create_goal', { goal: goal('e2e-quick', 'daily_active', 'Quick win', 60) });
    // A change of language runs a pass at once (should a pass still be
    // running then, the next one comes with the 30 s timer).
    await page.getByTestId('nav-settings').click();
    await page.getByTestId('settings-menu-general').click();
    await page.getByTestId('language-zh-CN').click();
    await eventually(() => notifications(commands).some((s) => s.includes('Quick win')), 'goal announced')
      .catch((e) => Promise.reject(new Error(`${e.message}: ${JSON.stringify(notifications(commands))}`)));
    // A later pass, once it has gone past the goals (it asks for the check-in
    // figures next), has not announced it again. One is started by the next
    // change of language, once this pass has come to its last read (the
    // achievements close to completion); should it still run, the timer's is.
    const announcedAt = commands.findIndex((c) => c.cmd === 'send_notification' && c.args.body?.includes('Quick win'));
    await readUntil(() => sentAfter(commands, announcedAt, 'get_achievements_with_status', true), (i) => i >= 0, 'the announcing pass ends');
    const switched = commands.length - 1;
    await page.getByTestId('language-en-US').click();
    const later = await readUntil(() => sentAfter(commands, switched, 'check_and_notify_achievements'), (i) => i >= 0, 'a later pass');
    await readUntil(() => sentAfter(commands, later, 'get_check_in_stats'), (i) => i >= 0, 'the later pass goes past the goals');
    const sent = notifications(commands);
    const announced = sent.filter((s) => s.includes('Quick win'));
    expect(announced.length === 1, `announced once: ${JSON.stringify(sent)}`);
    expect(announced[0] === '🎯 目标完成！ | 恭喜！你已完成目标: Quick win' || announced[0].startsWith('🎯 Goal Completed!'), announced[0]);
    expect(!sent.some((s) => s.includes('Deep work') || s.includes('Sharp day')), 'goals met before start stay quiet');

    const a = {
      achievementId: 'ach_e2e', name: 'E2E <b>Hero</b>', description: 'Reached the end', icon: '🏅', category: 'expert',
      conditionType: 'cumulative', conditionMetric: 'x', conditionValue: 1, points: 120, rarity: 'legendary', hidden: false,
      startDate: null, endDate: null,
    };
    // A catalogue id, so the celebration shows its drawn badge.
    await page.evaluate((a) => {
      window.dispatchEvent(new CustomEvent('achievement-celebration', { detail: { ...a, achievementId: 'ach_focus_5h' } }));
    }, a);
    await page.getByTestId('achievement-celebration').waitFor();
    expect((await page.getByTestId('celebration-badge').locator('svg').count()) === 1, 'drawn badge');
    await settled(page);
    await page.screenshot({ ...SHOT, path: path.join(ARTIFACTS, 'achievement-celebration.png') });
    await page.getByTestId('celebration-close').click();
    await page.getByTestId('achievement-celebration').waitFor({ state: 'detached' });
    // A toast shows for five seconds (here until it is pressed).
    await page.evaluate((a) => window.dispatchEvent(new CustomEvent('achievement-unlocked', { detail: a })), a);
    await page.getByTestId('achievement-toast').waitFor();
    expect((await page.getByTestId('toast-name').textContent()) === 'E2E <b>Hero</b>', 'name shown as text');
    await page.getByTestId('achievement-toast').click();
    await eventually(async () => (await page.getByTestId('view-title').textContent()) === 'Achievements', 'toast opens achievements');

    await page.getByTestId('nav-settings').click();
    await page.getByTestId('settings-menu-general').click();
    await page.getByTestId('theme-light').click();
    await openGoals(ctx);
    await page.getByTestId('goal-card-e2e-focus').waitFor();
    await page.screenshot({ path: path.join(ARTIFACTS, 'goals-light-wide.png') });
    noPageErrors(page);
  }],
];
