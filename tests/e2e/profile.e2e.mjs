import path from 'node:path';
import { ARTIFACTS, call, dbExec, dbRows, eventually, expect, openPage, readUntil, recordCommands, settled, SHOT, signIn } from './harness.mjs';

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

// The background checks of the frame evaluate achievements on their own, so the
// expected counters come from the native list at the time of the check.
async function nativeCounters(host) {
  const list = await call(host, 'get_achievements_with_status');
  const unlocked = list.filter((a) => a.unlocked);
  return {
    unlocked: unlocked.length,
    visible: list.filter((a) => !a.hidden || a.unlocked).length,
    points: unlocked.reduce((sum, a) => sum + a.points, 0),
    total: list.length,
  };
}

/**
 * Waits until the page, reopened through its navigation entry, shows the native counters: each
 * opening reads them once, so one that does not come to show them within a while is opened anew.
 */
async function reopenUntil(page, nav, ready, fits) {
  await eventually(async () => {
    await page.getByTestId('nav-dashboard').click();
    await page.getByTestId(nav).click();
    await page.getByTestId(ready).waitFor();
    return eventually(fits, 'this opening shows them', 2000).then(() => true, () => false);
  }, `${nav} shows the native counters`);
}

async function screenshot(page, name) {
  // The views scroll inside the main layout, so a tall window shows the whole page.
  await page.setViewportSize({ width: 1600, height: 2400 });
  await settled(page);
  await page.screenshot({ ...SHOT, path: path.join(ARTIFACTS, `${name}.png`) });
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
    const rows = await readUntil(() => dbRows(host, `SELECT is_valid, tier, total_points FROM check_ins WHERE date = '${today}'`),
      (r) => r.length === 1 && r[0].is_valid === 1, 'check-in row');
    await eventually(async () => (await page.getByTestId(`day-${today}`).getAttribute('data-mark')) === rows[0].tier, 'today marked in the calendar');
    // Unlocks found by the background checks may add points beside the check-in's.
    await readUntil(() => call(host, 'get_user_level'), (level) => level.totalPoints >= rows[0].total_points && rows[0].total_points > 0,
      `points beside the check-in's ${rows[0].total_points}`);
    await readUntil(() => page.getByTestId('stat-shields').textContent(), (t) => t === '1/2', 'shields');
    await reopenUntil(page, 'nav-profile', 'level-card', async () => {
      const c = await nativeCounters(host);
      const points = (await call(host, 'get_user_level')).totalPoints;
      return c.unlocked >= 2 && (await page.getByTestId('stat-achievements').textContent()) === `${c.unlocked}/${c.total}`
        && (await page.getByTestId('total-points').textContent()).includes(String(points));
    });
    // The rarest unlock: the first of the highest rarity in catalogue order.
    const rank = { legendary: 4, epic: 3, rare: 2, common: 1 };
    const rarest = (await call(host, 'get_achievements_with_status'))
      .filter((a) => a.unlocked)
      .reduce((best, a) => (!best || (rank[a.rarity] ?? 0) > (rank[best.rarity] ?? 0) ? a : best), null);
    const rarestText = await page.getByTestId('stat-rarest').textContent();
    expect(rarest.achievementId !== 'ach_1000h' || rarestText.includes('1000 Hours Club'), `rarest ${rarestText}`);
    expect(rarestText.toLowerCase().includes(rarest.rarity), `rarity of the rarest ${rarestText} (${rarest.rarity})`);
    await readUntil(() => page.getByTestId('points-log').textContent(), (t) => t.includes('Check-in'), 'ledger entry');
    expect((await page.getByTestId('level-guide').locator('[data-level-badge]').count()) === 10, 'ten level badges');
    await screenshot(page, 'profile-wide-dark');
    // Reopening the page the same day asks again and adds nothing: counted
    // once the check-in it asks for has been answered.
    const commands = recordCommands(page);
    await page.getByTestId('nav-achievements').click();
    await page.getByTestId('nav-profile').click();
    await page.getByTestId('level-card').waitFor();
    await eventually(() => commands.some((c) => c.cmd === 'process_daily_check_in' && c.answered), 'the reopened page asks for the check-in');
    const ledger = dbRows(host, "SELECT count(*) AS n FROM point_logs WHERE source = 'check_in'");
    expect(ledger[0].n === 1, `one check-in ledger row, got ${ledger[0].n}`);
    expect(page.errors.length === 0, page.errors.join('\n'));
  }],

  ['features a badge and pages the calendar', async ({ page }) => {
    await page.getByTestId('featured-slot-1').click();
    await page.getByTestId('choose-badge-ach_first_day').click();
    await eventually(async () => (await page.getByTestId('featured-slot-0').getAttribute('data-badge-id')) === 'ach_first_day', 'badge moved to the first slot');
    await readUntil(() => page.evaluate(() => window.localStorage.getItem('dayweaver_featured_badges')), (v) => v === '["ach_first_day"]',
      'featured badges stored');
    const month = await page.getByTestId('calendar-month').textContent();
    await page.getByTestId('calendar-prev').click();
    await eventually(async () => (await page.getByTestId('calendar-month').textContent()) !== month, 'previous month shown');
    await page.getByTestId('calendar-today').click();
    await eventually(async () => (await page.getByTestId('calendar-month').textContent()) === month, 'back to this month');
    expect(page.errors.length === 0, page.errors.join('\n'));
  }],

  ['lists achievements with counters, tabs and details', async ({ page, host }) => {
    await reopenUntil(page, 'nav-achievements', 'ach-unlocked', async () => {
      const c = await nativeCounters(host);
      const text = async (id) => page.getByTestId(id).textContent();
      return (await text('ach-unlocked')) === `${c.unlocked} / ${c.visible}`
        && (await text('ach-points')) === String(c.points)
        && (await text('ach-completion')) === `${Math.round((c.unlocked / c.visible) * 100)}%`
        && (await page.locator('[data-testid^=ach-card-]').count()) === c.visible;
    });
    await screenshot(page, 'achievements-wide-dark');
    await page.getByTestId('ach-tab-hidden').click();
    const shownHidden = (await call(host, 'get_achievements_with_status')).filter((a) => a.category === 'hidden' && (!a.hidden || a.unlocked)).length;
    await readUntil(() => page.locator('[data-testid^=ach-card-]').count(), (n) => n === shownHidden,
      `hidden entries stay hidden until unlocked: ${shownHidden} shown`);
    await page.getByTestId('ach-tab-expert').click();
    await page.getByTestId('ach-card-ach_1000h').click();
    await page.getByTestId('ach-detail').waitFor();
    await readUntil(() => page.getByTestId('ach-detail').textContent(), (t) => t.includes('1000 Hours Club'), 'detail name');
    await page.screenshot({ path: path.join(ARTIFACTS, 'achievements-detail.png') });
    await page.getByTestId('modal-close').click();
    await eventually(async () => (await page.getByTestId('ach-detail').count()) === 0, 'detail closed');
    expect(page.errors.length === 0, page.errors.join('\n'));
  }],
];
