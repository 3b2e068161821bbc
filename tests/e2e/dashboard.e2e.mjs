import path from 'node:path';
import { answerCommands, ARTIFACTS, call, dbExec, eventually, expect, openPage, readUntil, settled, SHOT, signIn } from './harness.mjs';

// Local wall times turned into the stored UTC text, as the tracker writes it.
const pad = (n) => String(n).padStart(2, '0');
const dateKey = (d) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
function at(dayOffset, h, m) {
  const now = new Date();
  const d = new Date(now.getFullYear(), now.getMonth(), now.getDate() + dayOffset, h, m, 0);
  return d.toISOString().replace('.000Z', '+00:00');
}
const TODAY = dateKey(new Date());
const YESTERDAY = dateKey(new Date(Date.now() - 86400000));
const XSS_NAME = '<img src=x onerror="window.__xss=1">';

function seed(host) {
  dbExec(host, `
    INSERT INTO apps (app_id, process_name, display_name) VALUES
      ('e2e-code', 'e2e-editor.exe', 'E2E Editor'),
      ('e2e-browser', 'e2e-browser.exe', 'E2E Browser'),
      ('e2e-odd', 'e2e-odd.exe', '${XSS_NAME.replace(/'/g, "''")}');
    INSERT INTO categories (category_id, name, color) VALUES ('e2e_odd', '${XSS_NAME.replace(/'/g, "''")}', '#ff0000');
    INSERT INTO user_app_categories (app_id, category_id, created_at, updated_at) VALUES
      ('e2e-code', 'cat_dev', '${at(0, 0, 0)}', '${at(0, 0, 0)}'),
      ('e2e-odd', 'e2e_odd', '${at(0, 0, 0)}', '${at(0, 0, 0)}');
    INSERT INTO activity_events (id, ts_start, ts_end, app_id, idle, url_domain, page_title) VALUES
      ('ev1', '${at(0, 9, 0)}', '${at(0, 10, 0)}', 'e2e-code', 0, NULL, NULL),
      ('ev2', '${at(0, 10, 0)}', '${at(0, 10, 30)}', 'e2e-browser', 0, 'github.com', 'Pull request review'),
      ('ev3', '${at(0, 10, 30)}', '${at(0, 10, 40)}', 'e2e-code', 1, NULL, NULL),
      ('ev4', '${at(0, 11, 0)}', '${at(0, 11, 20)}', 'e2e-odd', 0, NULL, NULL),
      ('ev5', '${at(-1, 23, 30)}', '${at(0, 0, 30)}', 'e2e-code', 0, NULL, NULL);
  `);
}

async function shot(page, name) {
  await settled(page);
  await page.screenshot({ ...SHOT, path: path.join(ARTIFACTS, `${name}.png`), fullPage: true });
}

const cardValue = (page, id) => page.getByTestId(`${id}-value`).textContent();

export const tests = [
  ['dashboard shows the figures, charts and rankings of the day', async (ctx) => {
    await call(ctx.host, 'set_kv_setting', { key: 'onboarding_completed', value: new Date().toISOString() });
    seed(ctx.host);
    ctx.page = await openPage(ctx.browser, ctx.host);
    const { page } = ctx;
    await page.setViewportSize({ width: 1600, height: 1000 });
    await signIn(page);
    await page.getByTestId('view-dashboard').waitFor();
    const summary = await call(ctx.host, 'get_daily_summary', { date: TODAY });
    expect(summary.totalActiveSec === 6600, `seeded active time ${summary.totalActiveSec}`);
    // The cards, the rankings and the site lists fill from answers of their
    // own, in any order (the active time may come with the tracking status,
    // before the day's summary).
    await eventually(async () => (await cardValue(page, 'card-active')) === '1h 50m', 'active card');
    await eventually(async () => (await cardValue(page, 'card-idle')) === '10m', 'idle card');
    const listed = async (id) => {
      await page.getByTestId(id).first().waitFor();
      return page.getByTestId(id).allTextContents();
    };
    const apps = await listed('app-entry');
    expect(apps[0].includes('E2E Editor') && apps[0].includes('#1'), `first app ${apps[0]}`);
    expect(apps.some((a) => a.includes(XSS_NAME)), 'an odd name is shown as text');
    expect((await listed('website-entry'))[0].includes('github.com'), 'website');
    expect((await listed('page-entry'))[0].includes('Pull request review'), 'page');
    expect((await page.getByTestId('category-card').textContent()).includes('Development'), 'category list');
    await shot(page, 'dashboard-dark');

    // The donut's tooltip names a category the user made; it must stay text.
    const chart = page.getByTestId('category-chart');
    let shownAsText = false;
    // Around the ring at a few radii: the pointer must land on the slice for
    // the chart to show its tooltip.
    for (let step = 0; step < 3 * 72 && !shownAsText; step++) {
      const a = (step % 72) * 5;
      // Measured at each step: the view above the chart can still change height.
      const box = await chart.boundingBox();
      const r = Math.min(box.width, box.height) * [0.34, 0.3, 0.38][Math.floor(step / 72)];
      await page.mouse.move(box.x + box.width / 2 + r * Math.cos((a * Math.PI) / 180), box.y + box.height / 2 + r * Math.sin((a * Math.PI) / 180));
      // The tooltip follows the pointer after a moment: give each position a few looks.
      for (let look = 0; look < 6 && !shownAsText; look++) {
        await page.waitForTimeout(50);
        shownAsText = await chart.evaluate((el, name) => el.innerText.includes(`${name}: `), XSS_NAME);
      }
    }
    expect(shownAsText, 'the tooltip showed the category name as text');
    expect(await page.evaluate(() => window.__xss === undefined), 'tooltip ran markup from a category name');

    await page.getByTestId('hour-mode-idle').click();
    await page.getByTestId('toggle-theme').click();
    await shot(page, 'dashboard-light');
    await page.getByTestId('toggle-theme').click();
    expect(page.errors.length === 0, `page errors: ${page.errors}`);
  }],

  ['a past date keeps its own figures through the refresh tick; the top bar stays on today', async ({ page, host }) => {
    await page.getByLabel('previous day').click();
    await eventually(async () => (await cardValue(page, 'card-active')) === '1h 0m', 'yesterday on the cards');
    expect((await page.getByTestId('today-total').textContent()) === '1h 50m', 'sidebar today total');
    // The refresh tick (every 5 s) brings the tracking status, which is about
    // today: the top bar takes it, the cards of yesterday must not. Its answer
    // is told apart here (a today of 3h 33m), so that the test sees the tick
    // arrive in the top bar before it reads the cards.
    const status = await call(host, 'get_tracking_status');
    const stop = await answerCommands(page, host, (cmd) =>
      (cmd === 'get_tracking_status' ? { result: { ...status, todayTotalSec: 3 * 3600 + 33 * 60 } } : undefined));
    await readUntil(() => page.getByTestId('today-total').textContent(), (t) => t === '3h 33m', 'the tick reaches the top bar');
    await stop();
    expect((await cardValue(page, 'card-active')) === '1h 0m', 'the 5 s tick wrote today onto yesterday');
    await page.getByTestId('topbar').getByRole('button', { name: 'Today', exact: true }).click();
    await eventually(async () => (await cardValue(page, 'card-active')) === '1h 50m', 'back on today');
    expect(page.errors.length === 0, `page errors: ${page.errors}`);
  }],

  ['timeline shows the day on its strip and in its details', async ({ page }) => {
    await page.getByTestId('nav-timeline').click();
    await page.getByTestId('view-timeline').waitFor();
    await eventually(async () => (await page.getByTestId('timeline-event').count()) === 4, 'four events of today');
    expect((await page.getByTestId('timeline-event').first().textContent()).includes('1200s'), 'latest first with its length');
    expect((await page.getByTestId('timeline-slot').count()) === 48, 'default slots');
    expect((await page.getByTestId('timeline-bar').count()) >= 4, 'bars drawn');
    await page.getByTestId('timeline-slot').nth(18).hover();
    await page.getByTestId('slot-tooltip').waitFor();
    expect((await page.getByTestId('slot-tooltip').textContent()).includes('09:00 - 09:30'), 'tooltip times');
    await page.getByTestId('granularity-15min').click();
    expect((await page.getByTestId('timeline-slot').count()) === 96, '15 minute slots');
    await page.getByTestId('detail-mode-hourlyApp').click();
    expect((await page.getByTestId('timeline-hour').first().textContent()).includes('11:00 - 12:00'), 'latest hour first');
    await shot(page, 'timeline-dark');
    await page.getByTestId('timeline-fullscreen').click();
    await page.getByTestId('timeline-legend').waitFor();
    await shot(page, 'timeline-fullscreen');
    await page.getByTestId('timeline-dialog-close').click();
    await page.getByTestId('toggle-theme').click();
    await shot(page, 'timeline-light');
    await page.getByTestId('toggle-theme').click();
    expect(page.errors.length === 0, `page errors: ${page.errors}`);
  }],

  ['an event running past midnight fills the strip up to 24:00', async ({ page, host }) => {
    const items = await call(host, 'get_timeline', { date: YESTERDAY });
    expect(items.length === 1, `yesterday has the late event: ${JSON.stringify(items)}`);
    await page.getByLabel('previous day').click();
    await page.getByTestId('detail-mode-segments').click();
    await eventually(async () => (await page.getByTestId('timeline-event').count()) === 1, 'yesterday listed');
    const last = page.getByTestId('timeline-slot').last();
    expect((await last.getByTestId('timeline-bar').count()) === 1, 'last slot has a bar');
    await last.hover();
    await page.getByTestId('slot-tooltip').waitFor();
    expect((await page.getByTestId('slot-tooltip').textContent()).includes('23:45 - 24:00'), 'last slot ends at 24:00');
    await page.getByTestId('timeline-event').first().locator('button').first().click();
    await shot(page, 'timeline-past-day');
    expect(page.errors.length === 0, `page errors: ${page.errors}`);
  }],
];
