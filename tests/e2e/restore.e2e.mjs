// A restore that ends while a view is on screen: a first machine uploads a
// day of history; fresh machines sign in to the account with the restore's
// page download held until the view on screen has read and drawn its
// figures from the still empty database. Once the pages are imported, the
// view shows the restored day, in agreement with its own total.
import { call, dbExec, eventually, expect, openPage, readUntil, recordCommands, serviceSession, signIn, startHost } from './harness.mjs';

const pad = (n) => String(n).padStart(2, '0');
const TODAY = (() => {
  const d = new Date();
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
})();
// A local wall time of today as the stored UTC text.
function at(h, m) {
  const now = new Date();
  return new Date(now.getFullYear(), now.getMonth(), now.getDate(), h, m).toISOString().replace('.000Z', '+00:00');
}

// Today: an hour in the editor (Development) and half an hour on a site.
const SEED = `
  INSERT INTO apps (app_id, process_name, display_name) VALUES ('code', 'code', 'Code'), ('web', 'firefox', 'Firefox');
  INSERT INTO user_app_categories VALUES ('code', 'cat_dev', NULL, '${at(0, 0)}', '${at(0, 0)}');
  INSERT INTO activity_events (id, ts_start, ts_end, app_id, url_domain, page_title, input_active, idle) VALUES
    ('e1', '${at(9, 0)}', '${at(10, 0)}', 'code', NULL, NULL, 1, 0),
    ('e2', '${at(10, 0)}', '${at(10, 30)}', 'web', 'example.com', 'Example', 1, 0);
`;

/**
 * A fresh machine signs in; the restore's pages are held back until `before`
 * (given the page and its recorded commands) has seen the view read and draw
 * the empty database. Resolves with the page and its host once the pages are
 * let through.
 */
async function restoreAfter(ctx, name, before) {
  const host = await startHost(name);
  await call(host, 'set_kv_setting', { key: 'onboarding_completed', value: new Date().toISOString() });
  const page = await openPage(ctx.browser, host);
  const sent = recordCommands(page);
  let release;
  const held = new Promise((resolve) => (release = resolve));
  await page.route((url) => url.pathname === '/api/sync/download', async (route) => {
    await held;
    await route.continue();
  });
  await signIn(page);
  await before(page, sent);
  const imports = () => sent.filter((c) => c.cmd === 'import_restore_page');
  expect(imports().length === 0, 'a page was imported before the view had read');
  release();
  await eventually(() => imports().some((c) => c.answered), 'the restore imports its page');
  return { page, host };
}

/** Every command named has been sent and answered at least once. */
const answered = (sent, names) => () => names.every((n) => sent.some((c) => c.cmd === n && c.answered));

export const tests = [
  ['the first machine uploads a day of history', async (ctx) => {
    await call(ctx.host, 'set_kv_setting', { key: 'onboarding_completed', value: new Date().toISOString() });
    dbExec(ctx.host, SEED);
    ctx.page = await openPage(ctx.browser, ctx.host);
    await signIn(ctx.page);
    const get = await serviceSession(ctx.service);
    await eventually(async () => (await get('/api/sync')).stats.totalEvents === 2, 'the service holds the two events');
    await ctx.page.context().close();
    ctx.page = null;
  }],

  ['the dashboard on screen when the restore ends shows the restored day beside its total', async (ctx) => {
    const { page, host } = await restoreAfter(ctx, 'restore-dashboard', async (page, sent) => {
      await page.getByTestId('view-dashboard').waitFor();
      await eventually(answered(sent, ['get_daily_summary', 'get_domain_stats', 'get_page_stats']), 'the dashboard read its day');
      const summary = sent.find((c) => c.cmd === 'get_daily_summary');
      expect(summary.args.date === TODAY, `the dashboard read ${summary.args.date}`);
      for (const text of ['No category data', 'No app usage data', 'No website data']) {
        await page.getByText(text, { exact: true }).waitFor();
      }
    });
    ctx.page = page;
    const restored = await call(host, 'get_daily_summary', { date: TODAY });
    expect(restored.totalActiveSec === 5400, `the restored day holds 1h 30m: ${restored.totalActiveSec}`);
    // The lists come with the summary read again; the total may come first
    // with the light status.
    const apps = await readUntil(() => page.getByTestId('app-entry').allTextContents(), (a) => a.length === 2, 'the restored applications show');
    expect(apps[0].includes('Code') && apps[0].includes('1h 0m') && apps[1].includes('Firefox') && apps[1].includes('30m'), `apps: ${apps}`);
    await readUntil(() => page.getByTestId('card-active-value').textContent(), (t) => t === '1h 30m', 'the total of the restored day');
    const categories = await page.locator('[data-testid^=category-row-]').allTextContents();
    expect(categories.length === restored.categoryBreakdown.length && categories.some((c) => c.startsWith('Development')),
      `categories: ${categories} of ${JSON.stringify(restored.categoryBreakdown)}`);
    const sites = await readUntil(() => page.getByTestId('website-entry').allTextContents(), (s) => s.length === 1, 'the restored site shows');
    expect(sites[0].includes('example.com') && sites[0].includes('30m'), `sites: ${sites}`);
    expect(page.errors.length === 0, `page errors: ${page.errors.join('; ')}`);
  }],

  ['the timeline on screen when the restore ends shows the restored events', async (ctx) => {
    const { page } = await restoreAfter(ctx, 'restore-timeline', async (page, sent) => {
      await page.getByTestId('nav-timeline').click();
      await page.getByTestId('view-timeline').waitFor();
      await eventually(answered(sent, ['get_timeline']), 'the timeline read its day');
    });
    ctx.page = page;
    await readUntil(() => page.getByTestId('timeline-event').count(), (n) => n === 2, 'the two restored events show');
    expect(page.errors.length === 0, `page errors: ${page.errors.join('; ')}`);
  }],
];
