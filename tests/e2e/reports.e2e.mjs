import path from 'node:path';
import { ARTIFACTS, call, dbExec, dbRows, eventually, expect, openPage, signIn } from './harness.mjs';

// Stored instants are UTC texts; the spans below are today's local hours, as
// the tracker would have recorded them.
const at = (hour, minute = 0) => {
  const now = new Date();
  return new Date(now.getFullYear(), now.getMonth(), now.getDate(), hour, minute).toISOString().replace('.000Z', '+00:00');
};

function seed(host) {
  dbExec(host, `INSERT INTO apps (app_id, process_name, display_name) VALUES
    ('code', 'Code.exe', 'Visual Studio Code'), ('chrome', 'chrome.exe', 'Google Chrome')`);
  const rows = [
    ['e1', at(8), at(11, 30), 'code', null, null, 0],
    ['e2', at(12), at(12, 40), 'chrome', 'github.com', 'Pull requests · dayweaver', 0],
    ['e3', at(13), at(13, 20), 'chrome', 'www.youtube.com', '<b>Lo-fi</b> beats', 0],
    ['e4', at(14), at(14, 10), 'chrome', 'github.com', 'Pull requests · dayweaver', 0],
    ['e5', at(15), at(15, 30), 'code', null, null, 1],
  ];
  const q = (v) => (v === null ? 'NULL' : `'${String(v).replace(/'/g, "''")}'`);
  dbExec(host, `INSERT INTO activity_events (id, ts_start, ts_end, app_id, url_domain, page_title, idle) VALUES ${rows
    .map((r) => `(${r.map(q).join(', ')})`)
    .join(', ')}`);
}

async function openReports(ctx) {
  await call(ctx.host, 'set_kv_setting', { key: 'onboarding_completed', value: new Date().toISOString() });
  seed(ctx.host);
  ctx.page = await openPage(ctx.browser, ctx.host);
  await ctx.page.setViewportSize({ width: 1440, height: 1000 });
  await signIn(ctx.page);
  await ctx.page.getByTestId('nav-reports').click();
  await ctx.page.getByTestId('view-reports').waitFor();
}

const text = (page, id) => page.getByTestId(id).textContent();
// The view scrolls inside the window, so a tall window shows all of it.
async function shot(page, name) {
  await page.setViewportSize({ width: 1440, height: 2000 });
  await page.screenshot({ path: path.join(ARTIFACTS, name) });
  await page.setViewportSize({ width: 1440, height: 1000 });
}

export const tests = [
  ['the weekly report shows the seeded week and asks for the insight after consent', async (ctx) => {
    await openReports(ctx);
    const { page } = ctx;
    await page.getByTestId('weekly-report').waitFor();
    expect((await text(page, 'weekly-active-value')) === '4h 40m', `active ${await text(page, 'weekly-active-value')}`);
    const domains = await page.getByTestId('weekly-domains').getByTestId('domain-name').allTextContents();
    expect(JSON.stringify(domains) === '["github.com","www.youtube.com"]', `domains ${domains}`);
    const titles = await page.getByTestId('weekly-pages').getByTestId('page-title').allTextContents();
    expect(titles[1] === '<b>Lo-fi</b> beats', `page titles are shown as text: ${titles}`);
    expect((await page.getByTestId('app-ranking-row').count()) === 2, 'two ranked applications');

    await page.getByTestId('insight-consent-cta').click();
    await eventually(async () => {
      const body = await text(page, 'insight-body');
      return body && !body.includes('Analyzing') && !body.includes('Analysis in progress');
    }, 'the service answered with an insight');
    expect(await page.evaluate(() => localStorage.getItem('ai_insight_consent')) === 'true', 'consent kept');
    await shot(page, 'reports-weekly.png');

    // A week without data still shows a report of zeros, and the insight is not asked for.
    await page.getByTestId('week-prev').click();
    await eventually(async () => (await text(page, 'weekly-active-value')) === '0m', 'previous week is empty');
    expect((await text(page, 'insight-body')).includes('Analysis in progress'), 'no insight for a short week');
    expect(page.errors.length === 0, `page errors: ${page.errors}`);
  }],

  ['the monthly and custom tabs report the same activity', async ({ page }) => {
    await page.getByTestId('reports-tab-monthly').click();
    await page.getByTestId('monthly-report').waitFor();
    expect((await text(page, 'monthly-active-value')) === '4h 40m', `monthly active ${await text(page, 'monthly-active-value')}`);
    await shot(page, 'reports-monthly.png');

    await page.getByTestId('reports-tab-custom').click();
    await page.getByTestId('custom-empty').waitFor();
    await page.getByTestId('custom-query').click();
    await page.getByTestId('custom-report').waitFor();
    expect((await text(page, 'custom-active-value')) === '4h 40m', `custom active ${await text(page, 'custom-active-value')}`);
    await shot(page, 'reports-custom.png');

    // An emptied field is refused in the page instead of reporting over all history.
    await page.getByTestId('custom-start').fill('');
    await page.getByTestId('custom-query').click();
    expect((await text(page, 'custom-error')) === 'Choose a valid start and end date', 'invalid span refused');
    expect(page.errors.length === 0, `page errors: ${page.errors}`);
  }],

  ['the websites tab sums up the selected day', async ({ page, host }) => {
    await page.getByTestId('reports-tab-websites').click();
    await page.getByTestId('reports-websites').waitFor();
    await eventually(async () => (await page.getByTestId('web-domains').getByTestId('domain-row').count()) === 2, 'two sites listed');
    expect((await text(page, 'web-total-time-value')) === '1h 10m', `web time ${await text(page, 'web-total-time-value')}`);
    expect((await text(page, 'web-visit-count-value')) === '3', 'three visits');
    const highlights = await page.getByTestId('analysis-highlight').allTextContents();
    expect(highlights.length === 4, `highlights ${highlights}`);
    expect(highlights[3].includes('71%') && highlights[3].includes('29%'), `focus mix ${highlights[3]}`);
    const github = page.getByTestId('web-domains').getByTestId('domain-row').first();
    expect((await github.getByTestId('site-category').textContent()) === 'Development', 'category chip');
    const native = await call(host, 'get_page_stats', { date: dbRows(host, "SELECT date(datetime(ts_start, 'localtime')) AS d FROM activity_events LIMIT 1")[0].d });
    expect((await page.getByTestId('page-row').count()) === native.length, 'every page of the day');
    await shot(page, 'reports-websites.png');

    await page.getByTestId('toggle-theme').click();
    await page.getByTestId('reports-tab-weekly').click();
    await page.getByTestId('weekly-report').waitFor();
    await shot(page, 'reports-weekly-light.png');
    await page.getByTestId('toggle-theme').click();
    expect(page.errors.length === 0, `page errors: ${page.errors}`);
  }],
];
