import { call, dbExec, dbRows, eventually, expect, openPage, signIn } from './harness.mjs';

async function openTab(ctx, tab) {
  await call(ctx.host, 'set_kv_setting', { key: 'onboarding_completed', value: new Date().toISOString() });
  // Two applications as the tracker would have recorded them; one matches no stored rule.
  dbExec(ctx.host, "INSERT INTO apps (app_id, process_name, display_name) VALUES ('e2e-notes', 'e2e-notes', 'E2E Notes'), ('slack', 'slack', 'Slack')");
  ctx.page = await openPage(ctx.browser, ctx.host);
  await signIn(ctx.page);
  await ctx.page.getByTestId('nav-settings').click();
  await ctx.page.getByTestId(`settings-menu-${tab}`).click();
  await ctx.page.getByTestId(`settings-tab-${tab}`).waitFor();
}

export const tests = [
  ['lists the native categories in native order', async (ctx) => {
    await openTab(ctx, 'categories');
    await ctx.page.getByTestId('category-cat_dev').waitFor();
    const ids = await ctx.page.locator('[data-testid^=category-cat_]').evaluateAll((els) => els.map((e) => e.dataset.testid));
    const native = (await call(ctx.host, 'get_categories')).map((c) => `category-${c.categoryId}`);
    expect(JSON.stringify(ids) === JSON.stringify(native), `rows ${ids} vs ${native}`);
    expect((await ctx.page.getByTestId('category-cat_media').textContent()).includes('Entertainment'), 'translated name');
  }],

  ['moves an application to another category', async ({ page, host }) => {
    const apps = await call(host, 'get_detected_apps');
    expect(apps.length > 0, 'the host has detected applications');
    const app = apps[0];
    const target = app.categoryId === 'cat_design' ? 'cat_docs' : 'cat_design';
    const row = page.getByTestId(`detected-${app.processName}`);
    await row.getByTestId('category-chooser').click();
    await row.getByTestId(`choose-${target}`).click();
    await eventually(async () => (await call(host, 'get_detected_apps')).find((a) => a.appId === app.appId).categoryId === target, 'pin stored');
    await eventually(async () => (await row.getByTestId('category-chooser').textContent()).includes('Design') || target !== 'cat_design', 'chooser shows the new category');
    const rows = dbRows(host, `SELECT category_id FROM user_app_categories WHERE app_id = '${app.appId}'`);
    expect(rows[0]?.category_id === target, `database row ${JSON.stringify(rows)}`);
  }],

  ['adds and deletes a custom category', async ({ page, host }) => {
    await page.getByTestId('add-category').click();
    await page.getByTestId('category-name').fill(' Deep Work ');
    await page.getByTestId('category-create').click();
    await page.getByTestId('category-_deep_work_').waitFor();
    const added = (await call(host, 'get_categories')).find((c) => c.categoryId === '_deep_work_');
    expect(added?.name === 'Deep Work' && added.isCustom === true, `stored ${JSON.stringify(added)}`);
    const row = dbRows(host, "SELECT name, is_custom FROM categories WHERE category_id = '_deep_work_'");
    expect(row[0]?.name === 'Deep Work' && row[0]?.is_custom === 1, `database row ${JSON.stringify(row)}`);
    await page.getByTestId('category-_deep_work_').locator('button').first().click();
    await page.getByTestId('delete-category').click();
    await eventually(async () => (await page.getByTestId('category-_deep_work_').count()) === 0, 'row gone');
    expect(!(await call(host, 'get_categories')).some((c) => c.categoryId === '_deep_work_'), 'deleted natively');
    const rows = dbRows(host, "SELECT count(*) AS n FROM categories WHERE category_id = '_deep_work_'");
    expect(rows[0].n === 0, 'database row gone');
  }],
];
