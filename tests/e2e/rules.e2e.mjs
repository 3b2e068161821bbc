import { answerCommands, call, dbExec, dbRows, eventually, expect, openPage, signIn } from './harness.mjs';

const find = async (host, pattern) => (await call(host, 'get_all_rules')).find((r) => r.pattern === pattern);

export const tests = [
  ['the rules tab opened first offers the stored categories and saves a rule with one', async (ctx) => {
    await call(ctx.host, 'set_kv_setting', { key: 'onboarding_completed', value: new Date().toISOString() });
    ctx.page = await openPage(ctx.browser, ctx.host);
    const page = ctx.page;
    await signIn(page);
    await page.getByTestId('nav-settings').click();
    await page.getByTestId('settings-menu-rules').click();
    await page.getByTestId('settings-tab-rules').waitFor();
    await page.getByTestId('add-rule').click();
    const choices = await page.getByTestId('rule-category').locator('option').evaluateAll((os) => os.map((o) => o.value));
    const stored = dbRows(ctx.host, 'SELECT category_id FROM categories').map((r) => r.category_id);
    expect(choices.length === stored.length + 1 && stored.every((id) => choices.includes(id)), `choices ${choices}`);
    await page.getByTestId('rule-pattern').fill('e2e-first');
    await page.getByTestId('rule-category').selectOption('cat_docs');
    await page.getByTestId('rule-save').click();
    await eventually(async () => (await find(ctx.host, 'e2e-first'))?.categoryId === 'cat_docs', 'rule stored with its category');
    expect((await page.getByTestId('rule-error').count()) === 0, 'no error shown');
    const added = await find(ctx.host, 'e2e-first');
    const row = await page.getByTestId(`rule-${added.ruleId}`).textContent();
    expect(!row.includes('cat_docs'), `row names the category: ${row}`);
  }],

  ['a refused save says why in the interface language and stores nothing', async ({ page, host }) => {
    const stop = await answerCommands(page, host, (cmd) => (cmd === 'add_rule' ? { error: '添加规则失败: FOREIGN KEY constraint failed' } : undefined));
    await page.getByTestId('add-rule').click();
    await page.getByTestId('rule-pattern').fill('e2e-refused');
    await page.getByTestId('rule-category').selectOption('cat_dev');
    await page.getByTestId('rule-save').click();
    await page.getByTestId('rule-error').waitFor();
    const text = await page.getByTestId('rule-error').textContent();
    const english = (await page.evaluate(() => document.documentElement.lang)).startsWith('en');
    expect(text === (english
      ? 'Could not save the rule: its category no longer exists. Choose another category.'
      : '规则保存失败：所选分类已不存在，请选择其他分类。'), `error text ${text}`);
    expect((await page.getByTestId('rule-editor').count()) === 1, 'the form stays');
    expect(dbRows(host, "SELECT rule_id FROM rules WHERE pattern = 'e2e-refused'").length === 0, 'nothing stored');
    await stop();
    await page.getByTestId('rule-editor').getByText(english ? 'Cancel' : '取消').click();
  }],

  ['a rule whose stored score lies outside -1..1 switches at the nearest end', async ({ page, host }) => {
    const added = await find(host, 'e2e-first');
    dbExec(host, `UPDATE rules SET productivity_score = 2.5 WHERE rule_id = '${added.ruleId}'`);
    await page.getByTestId('settings-menu-categories').click();
    await page.getByTestId('settings-menu-rules').click();
    const row = page.getByTestId(`rule-${added.ruleId}`);
    await row.waitFor();
    expect((await row.textContent()).includes('+1.0'), 'shown at the slider end');
    await row.getByTestId('rule-enabled').click();
    await eventually(async () => (await find(host, 'e2e-first'))?.enabled === false, 'rule switched off');
    expect((await find(host, 'e2e-first')).productivityScore === 1, 'saved at the nearest end');
    expect((await page.getByTestId('rule-error').count()) === 0, 'no error shown');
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
