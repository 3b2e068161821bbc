import { call, dbRows, eventually, expect, openPage, signIn } from './harness.mjs';

const find = async (host, pattern) => (await call(host, 'get_all_rules')).find((r) => r.pattern === pattern);

export const tests = [
  ['a save the native side refuses is shown to the user', async (ctx) => {
    await call(ctx.host, 'set_kv_setting', { key: 'onboarding_completed', value: new Date().toISOString() });
    ctx.page = await openPage(ctx.browser, ctx.host);
    const page = ctx.page;
    await signIn(page);
    await page.getByTestId('nav-settings').click();
    await page.getByTestId('settings-menu-rules').click();
    await page.getByTestId('settings-tab-rules').waitFor();
    await page.getByTestId('add-rule').click();
    await page.getByTestId('rule-pattern').fill('e2e-refused');
    // Before the categories tab has loaded, the choices are the front end's own ids, which the database lacks.
    await page.getByTestId('rule-category').selectOption('development');
    await page.getByTestId('rule-save').click();
    await page.getByTestId('rule-error').waitFor();
    expect((await page.getByTestId('rule-error').textContent()).includes('FOREIGN KEY'), 'native error shown');
    expect(dbRows(ctx.host, "SELECT rule_id FROM rules WHERE pattern = 'e2e-refused'").length === 0, 'nothing stored');
  }],

  ['adds, edits, toggles and deletes a rule', async ({ page, host }) => {
    await page.getByTestId('settings-menu-categories').click();
    await page.getByTestId('category-cat_dev').waitFor();
    await page.getByTestId('settings-menu-rules').click();
    await page.getByTestId('add-rule').click();
    await page.getByTestId('rule-pattern').fill('  e2e-editor  ');
    await page.getByTestId('rule-category').selectOption('cat_dev');
    await page.getByTestId('rule-save').click();
    await eventually(async () => !!(await find(host, 'e2e-editor')), 'rule added');
    const added = await find(host, 'e2e-editor');
    expect(added.matchType === 'process' && added.categoryId === 'cat_dev' && added.enabled === true, JSON.stringify(added));
    expect(/^[0-9a-f-]{36}$/.test(added.ruleId), 'a UUID id');

    const row = () => page.getByTestId(`rule-${added.ruleId}`);
    await row().getByTestId('rule-edit').click();
    await page.getByTestId('rule-editor').getByTestId('rule-pattern').fill('e2e-edited');
    await page.getByTestId('rule-editor').getByTestId('rule-save').click();
    await eventually(async () => (await call(host, 'get_all_rules')).find((r) => r.ruleId === added.ruleId)?.pattern === 'e2e-edited', 'rule edited');

    await row().getByTestId('rule-enabled').click();
    await eventually(async () => (await call(host, 'get_all_rules')).find((r) => r.ruleId === added.ruleId)?.enabled === false, 'rule disabled');
    await eventually(async () => (await row().getByTestId('rule-enabled').getAttribute('aria-checked')) === 'false', 'switch off after reload');
    const rows = dbRows(host, `SELECT pattern, enabled FROM rules WHERE rule_id = '${added.ruleId}'`);
    expect(rows[0]?.pattern === 'e2e-edited' && rows[0]?.enabled === 0, `database row ${JSON.stringify(rows)}`);

    await row().getByTestId('rule-delete').click();
    await eventually(async () => (await row().count()) === 0, 'row gone');
    expect(dbRows(host, `SELECT rule_id FROM rules WHERE rule_id = '${added.ruleId}'`).length === 0, 'database row deleted');
  }],
];
