import path from 'node:path';
import { ARTIFACTS, call, dbExec, dbRows, eventually, expect, openPage, signIn } from './harness.mjs';

const stamp = (d) => d.toISOString().replace(/\.\d{3}Z$/, '+00:00');
const localDate = (d) => `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;

async function seed(host) {
  await call(host, 'set_kv_setting', { key: 'onboarding_completed', value: new Date().toISOString() });
  dbExec(host, "INSERT INTO apps (app_id, process_name, display_name) VALUES ('e2e-code', 'Code.exe', 'Code')");
  // Thirty-five minutes of editor time today, the last of it five minutes ago.
  const now = Date.now();
  const start = new Date(Math.max(now - 40 * 60_000, new Date().setHours(0, 0, 1, 0)));
  const end = new Date(Math.max(start.getTime() + 10 * 60_000, now - 5 * 60_000));
  dbExec(host, `INSERT INTO activity_events (id, ts_start, ts_end, app_id, idle) VALUES ('e2e-ev1', '${stamp(start)}', '${stamp(end)}', 'e2e-code', 0)`);
  // Two shield days and a past check-in in this month, one unlock for the badge dialog.
  dbExec(host, "UPDATE protection_shields SET total = 1 WHERE id = 'main'");
  await call(host, 'unlock_achievement', { achievementId: 'ach_first_day' });
  await call(host, 'unlock_achievement', { achievementId: 'ach_1000h' });
}

async function screenshot(page, name) {
  // The views scroll inside the main layout, so a tall window shows the whole page.
  await page.setViewportSize({ width: 1600, height: 2400 });
  await page.waitForTimeout(300);
  await page.screenshot({ path: path.join(ARTIFACTS, `${name}.png`) });
  await page.setViewportSize({ width: 1280, height: 800 });
}

export const tests = [
  ['opening the profile checks the day in and shows it', async (ctx) => {
    await seed(ctx.host);
    ctx.page = await openPage(ctx.browser, ctx.host);
    const { page, host } = ctx;
    await signIn(page);
    await page.getByTestId('nav-profile').click();
    await page.getByTestId('level-card').waitFor();
    const today = localDate(new Date());
    const rows = dbRows(host, `SELECT is_valid, tier, total_points FROM check_ins WHERE date = '${today}'`);
    expect(rows.length === 1 && rows[0].is_valid === 1, `check-in row ${JSON.stringify(rows)}`);
    await eventually(async () => (await page.getByTestId(`day-${today}`).getAttribute('data-mark')) === rows[0].tier, 'today marked in the calendar');
    const level = await call(host, 'get_user_level');
    expect(level.totalPoints === rows[0].total_points, `points ${JSON.stringify(level)}`);
    expect((await page.getByTestId('total-points').textContent()).includes(String(level.totalPoints)), 'points on the level card');
    expect((await page.getByTestId('stat-shields').textContent()) === '1/2', 'shields');
    expect((await page.getByTestId('stat-achievements').textContent()) === '2/99', 'achievement count');
    expect((await page.getByTestId('stat-rarest').textContent()).includes('1000 Hours Club'), 'rarest');
    expect((await page.getByTestId('points-log').textContent()).includes('Check-in'), 'ledger entry');
    expect((await page.getByTestId('level-guide').locator('[data-level-badge]').count()) === 10, 'ten level badges');
    await screenshot(page, 'profile-wide-dark');
    // Reopening the page the same day asks again and adds nothing.
    await page.getByTestId('nav-achievements').click();
    await page.getByTestId('nav-profile').click();
    await page.getByTestId('level-card').waitFor();
    const ledger = dbRows(host, "SELECT count(*) AS n FROM point_logs WHERE source = 'check_in'");
    expect(ledger[0].n === 1, `one check-in ledger row, got ${ledger[0].n}`);
    expect(page.errors.length === 0, page.errors.join('\n'));
  }],

  ['features a badge and pages the calendar', async ({ page }) => {
    await page.getByTestId('featured-slot-1').click();
    await page.getByTestId('choose-badge-ach_first_day').click();
    await eventually(async () => (await page.getByTestId('featured-slot-0').getAttribute('data-badge-id')) === 'ach_first_day', 'badge moved to the first slot');
    const stored = await page.evaluate(() => window.localStorage.getItem('dayweaver_featured_badges'));
    expect(stored === '["ach_first_day"]', `stored ${stored}`);
    const month = await page.getByTestId('calendar-month').textContent();
    await page.getByTestId('calendar-prev').click();
    await eventually(async () => (await page.getByTestId('calendar-month').textContent()) !== month, 'previous month shown');
    await page.getByTestId('calendar-today').click();
    await eventually(async () => (await page.getByTestId('calendar-month').textContent()) === month, 'back to this month');
    expect(page.errors.length === 0, page.errors.join('\n'));
  }],

  ['lists achievements with counters, tabs and details', async ({ page }) => {
    await page.getByTestId('nav-achievements').click();
    await page.getByTestId('ach-unlocked').waitFor();
    expect((await page.getByTestId('ach-unlocked').textContent()) === '2 / 79', `unlocked ${await page.getByTestId('ach-unlocked').textContent()}`);
    expect((await page.getByTestId('ach-points').textContent()) === '510', 'points');
    expect((await page.getByTestId('ach-completion').textContent()) === '3%', 'completion');
    expect((await page.locator('[data-testid^=ach-card-]').count()) === 79, 'visible cards');
    await screenshot(page, 'achievements-wide-dark');
    await page.getByTestId('ach-tab-hidden').click();
    expect((await page.locator('[data-testid^=ach-card-]').count()) === 0, 'hidden entries stay hidden');
    await page.getByTestId('ach-tab-expert').click();
    await page.getByTestId('ach-card-ach_1000h').click();
    await page.getByTestId('ach-detail').waitFor();
    expect((await page.getByTestId('ach-detail').textContent()).includes('1000 Hours Club'), 'detail name');
    await page.screenshot({ path: path.join(ARTIFACTS, 'achievements-detail.png') });
    await page.getByTestId('modal-close').click();
    await eventually(async () => (await page.getByTestId('ach-detail').count()) === 0, 'detail closed');
    expect(page.errors.length === 0, page.errors.join('\n'));
  }],
];
