import path from 'node:path';
import { answerCommands, ARTIFACTS, call, dbExec, eventually, expect, openPage, settled, SHOT, signIn } from './harness.mjs';

// Local wall time of a day `daysAgo` before today, as the tracker stores it (UTC, "+00:00").
function at(daysAgo, hour, minute = 0) {
  const now = new Date();
  const d = new Date(now.getFullYear(), now.getMonth(), now.getDate() - daysAgo, hour, minute);
  return d.toISOString().replace(/\.\d{3}Z$/, '+00:00');
}

const localDate = (daysAgo) => {
  const now = new Date();
  const d = new Date(now.getFullYear(), now.getMonth(), now.getDate() - daysAgo);
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
};

let n = 0;
const event = (app, daysAgo, [h1, m1], [h2, m2], idle = 0) =>
  `('e2e-ev-${n++}', '${at(daysAgo, h1, m1)}', '${at(daysAgo, h2, m2)}', '${app}', ${idle})`;

function seed(host) {
  dbExec(host, `INSERT INTO apps (app_id, process_name, display_name) VALUES
    ('e2e-code', 'Code.exe', 'Code'),
    ('e2e-chat', 'chat.exe', '<b>Chat & Co</b>'),
    ('e2e-player', 'player.exe', 'Player')`);
  const rows = [
    event('e2e-code', 0, [9, 0], [10, 0]),
    event('e2e-chat', 0, [10, 0], [10, 30]),
    event('e2e-player', 0, [11, 0], [11, 15]),
    event('e2e-code', 0, [11, 20], [11, 40], 1),
    event('e2e-code', 1, [14, 0], [16, 0]),
    event('e2e-chat', 3, [9, 0], [9, 20]),
    event('e2e-code', 20, [20, 0], [21, 0]),
  ];
  dbExec(host, `INSERT INTO activity_events (id, ts_start, ts_end, app_id, idle) VALUES ${rows.join(', ')}`);
}

async function open(ctx) {
  await call(ctx.host, 'set_kv_setting', { key: 'onboarding_completed', value: new Date().toISOString() });
  seed(ctx.host);
  ctx.page = await openPage(ctx.browser, ctx.host);
  await ctx.page.setViewportSize({ width: 1600, height: 1000 });
  await signIn(ctx.page);
}

// No control of the front end opens the applications view; the test reaches
// the UI store through the sidebar's React hook state to call its actions.
async function storeCall(page, action, value) {
  await page.evaluate(([name, arg]) => {
    const el = document.querySelector('[data-testid=nav-heatmap]');
    const fiberKey = Object.keys(el).find((k) => k.startsWith('__reactFiber$'));
    for (let f = el[fiberKey]; f; f = f.return) {
      for (let h = f.memoizedState; h && typeof h === 'object' && 'next' in h; h = h.next) {
        const v = h.memoizedState;
        if (v && typeof v.setCurrentView === 'function') {
          v[name](arg);
          return;
        }
      }
    }
    throw new Error('UI store not found');
  }, [action, value]);
}

const text = async (page, id) => (await page.getByTestId(id).textContent()).trim();

export const tests = [
  ['the heatmap shows the year, the figures and a chosen day', async (ctx) => {
    await open(ctx);
    const { page } = ctx;
    await page.getByTestId('nav-heatmap').click();
    await page.getByTestId('heatmap-calendar').waitFor();
    expect((await text(page, 'view-title')) === 'Heatmap', 'title');
    expect((await text(page, 'heatmap-current-streak-value')) === '2 days', `current streak ${await text(page, 'heatmap-current-streak-value')}`);
    expect((await text(page, 'heatmap-active-days-value')) === '4/365', `active days ${await text(page, 'heatmap-active-days-value')}`);
    expect((await text(page, 'heatmap-best')).endsWith('2h 0m'), `best day ${await text(page, 'heatmap-best')}`);

    const todayCell = page.getByTestId(`heatmap-cell-${localDate(0)}`);
    const yesterdayLevel = await page.getByTestId(`heatmap-cell-${localDate(1)}`).getAttribute('data-level');
    expect(yesterdayLevel === '4', `the busiest day has the top level, got ${yesterdayLevel}`);
    expect((await page.getByTestId(`heatmap-cell-${localDate(2)}`).getAttribute('data-level')) === '0', 'a day without data');
    await todayCell.hover();
    await eventually(async () => (await text(page, 'heatmap-tooltip')).includes('Active: 105 min'), 'tooltip of today');
    await todayCell.click();
    const panel = await text(page, 'heatmap-selected');
    expect(panel.includes('Active: 1h 45m') && panel.includes('Focus: 1h 0m') && panel.includes('Efficiency: 57%'), `selected day ${panel}`);
    await page.screenshot({ path: path.join(ARTIFACTS, 'heatmap-calendar-dark.png') });
    await todayCell.click();
    expect((await page.getByTestId('heatmap-selected').count()) === 0, 'a second click clears the choice');
    expect(page.errors.length === 0, `page errors: ${page.errors}`);
  }],

  ['the hourly grid and the productivity metric', async ({ page }) => {
    await page.getByTestId('heatmap-metric-productivity').click();
    // Only Code counts as focus: its days score 100 %, and the earliest of them is the best.
    expect((await text(page, 'heatmap-best')).endsWith('100%'), `best by productivity ${await text(page, 'heatmap-best')}`);
    await page.getByTestId('heatmap-range').selectOption('30d');
    expect((await text(page, 'heatmap-active-days-value')) === '4/30', 'range after the slash');
    await page.getByTestId('heatmap-mode-hourly').click();
    await page.locator('[data-testid=heatmap-hourly] canvas').first().waitFor();
    await page.getByTestId('heatmap-metric-active').click();
    await settled(page);
    await page.screenshot({ ...SHOT, path: path.join(ARTIFACTS, 'heatmap-hourly-dark.png') });
    await storeCall(page, 'setTheme', 'light');
    await page.getByTestId('heatmap-mode-calendar').click();
    await page.getByTestId(`heatmap-cell-${localDate(0)}`).waitFor();
    await settled(page);
    await page.screenshot({ ...SHOT, path: path.join(ARTIFACTS, 'heatmap-calendar-light.png') });
    await storeCall(page, 'setTheme', 'dark');
    expect(page.errors.length === 0, `page errors: ${page.errors}`);
  }],

  ['the applications view lists the day and draws a chosen trend', async ({ page, host }) => {
    await storeCall(page, 'setCurrentView', 'apps');
    await page.getByTestId('view-apps').waitFor();
    expect((await text(page, 'view-title')) === 'Apps', 'title');
    await page.getByTestId('apps-row-e2e-code').waitFor();
    const ids = await page.locator('[data-testid^=apps-row-]').evaluateAll((els) => els.map((e) => e.dataset.testid));
    expect(JSON.stringify(ids) === '["apps-row-e2e-code","apps-row-e2e-chat","apps-row-e2e-player"]', `rows ${ids}`);
    const shares = await page.getByTestId('apps-share').allTextContents();
    expect(JSON.stringify(shares) === '["57.1%","28.6%","14.3%"]', `shares ${shares}`);
    expect((await text(page, 'apps-total')).endsWith('1h 45m'), `total ${await text(page, 'apps-total')}`);
    expect((await page.getByTestId('apps-row-e2e-chat').textContent()).includes('<b>Chat & Co</b>'), 'names are shown as text');
    await page.locator('[data-testid=apps-category-chart] canvas').first().waitFor();

    await page.getByTestId('apps-row-e2e-code').click();
    await page.locator('[data-testid=apps-trend-chart] canvas').first().waitFor();
    expect((await text(page, 'apps-trend')).startsWith('Code Weekly Trend'), 'trend title');
    const trend = await call(host, 'get_app_weekly_trend', { appId: 'e2e-code' });
    expect(trend.length === 2, `native trend ${JSON.stringify(trend)}`);
    await page.getByTestId('apps-row-e2e-chat').hover();
    await page.screenshot({ path: path.join(ARTIFACTS, 'apps-dark.png') });

    await storeCall(page, 'setTheme', 'light');
    await page.waitForFunction(() => document.documentElement.getAttribute('data-theme') === 'light');
    await settled(page);
    await page.screenshot({ ...SHOT, path: path.join(ARTIFACTS, 'apps-light.png') });
    await storeCall(page, 'setTheme', 'dark');

    await page.getByTestId('apps-period-week').click();
    await page.getByTestId('apps-row-e2e-code').waitFor();
    expect((await page.getByTestId('apps-row-e2e-code').getByTestId('app-choose').getAttribute('aria-pressed')) === 'true', 'the choice stays');
    expect(page.errors.length === 0, `page errors: ${page.errors}`);
  }],

  ['failed reads of the heatmap and the timeline show an error with a retry, not an empty history', async ({ page, host }) => {
    let failing = true;
    const stop = await answerCommands(page, host, (cmd) =>
      failing && (cmd === 'get_heatmap_data' || cmd === 'get_timeline') ? { error: 'database is locked' } : undefined);
    await page.getByTestId('nav-heatmap').click();
    await page.getByTestId('heatmap-load-error').waitFor();
    expect((await page.getByTestId('heatmap-empty').count()) === 0, 'no empty state');
    expect((await page.getByTestId('heatmap-total-active').count()) === 0, 'no figures of nothing');
    failing = false;
    await page.getByTestId('heatmap-load-error-retry').click();
    await page.getByTestId('heatmap-calendar').waitFor();
    failing = true;
    await page.getByTestId('nav-timeline').click();
    await page.getByTestId('timeline-load-error').waitFor();
    expect((await page.getByTestId('timeline-event').count()) === 0, 'no events of another read');
    failing = false;
    await page.getByTestId('timeline-load-error-retry').click();
    await page.getByTestId('timeline-event').first().waitFor();
    await stop();
    expect(page.errors.length === 0, `page errors: ${page.errors}`);
  }],
];
