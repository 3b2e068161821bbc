// The keyboard alone: onboarding with its language menu, a focus session
// started, intercepted and given up, the heatmap's days, the reports tabs, the
// rules list and the timeline's scrolling boxes, checking after each key where
// the focus is.
import { answerCommands, call, dbExec, expect, openPage, readUntil, signIn } from './harness.mjs';

const pad = (n) => String(n).padStart(2, '0');
function dayOffset(days) {
  const now = new Date();
  return new Date(now.getFullYear(), now.getMonth(), now.getDate() + days);
}
const localDate = (days) => {
  const d = dayOffset(days);
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
};
const at = (days, h, m = 0) => {
  const d = dayOffset(days);
  d.setHours(h, m);
  return d.toISOString().replace(/\.\d{3}Z$/, '+00:00');
};

/** What has the focus: its test id, else its role and name, else its tag. */
const focused = (page) =>
  page.evaluate(() => {
    const el = document.activeElement;
    if (!el || el === document.body) return 'body';
    return el.getAttribute('data-testid') ?? `${el.getAttribute('role') ?? el.tagName.toLowerCase()} ${el.getAttribute('aria-label') ?? el.textContent?.trim() ?? ''}`;
  });

async function press(page, key, want) {
  await page.keyboard.press(key);
  if (want === undefined) return;
  // Focus moves after the next render, which a busy machine may draw late.
  await readUntil(() => focused(page), (f) => (want instanceof RegExp ? want.test(f) : f === want), `after ${key} the focus is on ${want}`);
}

export const tests = [
  ['onboarding from the language menu to the last step, with keys only', async (ctx) => {
    ctx.page = await openPage(ctx.browser, ctx.host);
    const { page, host } = ctx;
    await page.getByTestId('onboarding-step-1').waitFor();
    const lang = () => page.evaluate(() => document.documentElement.lang);
    expect((await lang()) === 'en-US', 'starts in English');

    // The language pill is the first stop; its menu opens on the current language.
    await press(page, 'Tab', 'onboarding-language');
    await press(page, 'Enter', 'onboarding-language-en-US');
    await press(page, 'ArrowUp', 'onboarding-language-zh-CN');
    await press(page, 'Enter', 'onboarding-language');
    await page.waitForFunction(() => document.documentElement.lang === 'zh-CN');
    expect(await page.getByTestId('onboarding-language-menu').count() === 0, 'menu closed after choosing');
    // Escape closes without choosing; Arrow Down opens on the first entry.
    await press(page, 'ArrowDown', 'onboarding-language-zh-CN');
    await press(page, 'ArrowDown', 'onboarding-language-en-US');
    await press(page, 'Escape', 'onboarding-language');
    expect((await lang()) === 'zh-CN', 'Escape chose nothing');
    await press(page, 'Enter', 'onboarding-language-zh-CN');
    await press(page, 'End', 'onboarding-language-en-US');
    await press(page, ' ', 'onboarding-language');
    await page.waitForFunction(() => document.documentElement.lang === 'en-US');
    // Tab closes the menu and goes on to the step.
    await press(page, 'Enter', 'onboarding-language-en-US');
    await press(page, 'Tab', 'button Get Started');
    expect(await page.getByTestId('onboarding-language-menu').count() === 0, 'Tab closed the menu');

    // Each step starts at its title.
    await press(page, 'Enter', 'h1 Tell us a bit about yourself');
    await press(page, 'Tab', 'role-student');
    await press(page, 'Tab', 'role-developer');
    await press(page, 'Enter', 'role-developer');
    expect((await page.getByTestId('role-developer').getAttribute('aria-pressed')) === 'true', 'role pressed');
    for (let i = 0; i < 4; i++) await press(page, 'Tab');
    await press(page, 'Tab', 'country');
    await press(page, 'D', 'country');
    expect((await page.getByTestId('country').inputValue()) === 'DE', 'country chosen by typing');
    await press(page, 'Tab', 'purpose-work');
    await press(page, 'Tab', 'purpose-study');
    await press(page, ' ', 'purpose-study');
    await press(page, 'Tab');
    await press(page, 'Tab');
    await press(page, 'Tab', 'button Continue');
    await press(page, 'Enter', 'h1 One Permission Needed');

    const stop = await answerCommands(page, host, (cmd) => (cmd === 'check_permissions' ? { result: { accessibility: false } } : undefined));
    await press(page, 'Tab', 'onboarding-authorize');
    await press(page, 'Tab', 'onboarding-open-settings');
    await press(page, 'Tab', 'onboarding-already-granted');
    // The check keeps the focus on its button while it runs and after it refuses.
    await press(page, 'Enter');
    await page.waitForFunction(() => /Permission not granted/.test(document.body.textContent));
    await press(page, 'Tab', /^button Skip for now/);
    await stop();
    await press(page, 'Enter');
    await page.getByTestId('login-page').waitFor();
    expect(await call(host, 'get_kv_setting', { key: 'onboarding_completed' }), 'onboarding stored as done');
  }],

  ['a focus session starts, is intercepted and given up with keys only, the focus never on the page', async ({ page, host }) => {
    // Whatever became of the onboarding above.
    await call(host, 'set_kv_setting', { key: 'onboarding_completed', value: new Date().toISOString() });
    await page.reload();
    await signIn(page);
    // Keys only from here: the pointer the sign-in's click left over the page goes to its corner.
    await page.mouse.move(0, 0);
    await page.getByTestId('nav-focus').focus();
    await press(page, 'Enter');
    await page.getByTestId('view-focus').waitFor();
    await page.getByTestId('focus-start').focus();
    await press(page, 'Enter', 'focus-cancel');
    await page.getByTestId('focus-progress').waitFor();

    // The intercept takes the keyboard and gives it back.
    await page.evaluate(() => window.__dwTestEmit('distraction_intercept', 'Space Game'));
    await page.getByTestId('intercept-overlay').waitFor();
    expect(await focused(page) === 'intercept-return', `the intercept has the focus: ${await focused(page)}`);
    await press(page, 'Tab', 'intercept-return');
    await press(page, 'Enter', 'focus-cancel');
    await page.getByTestId('intercept-overlay').waitFor({ state: 'detached' });

    await press(page, 'Enter', 'focus-confirm-cancel');
    await press(page, 'Tab', 'focus-back');
    await press(page, 'Enter', 'focus-cancel');
    await press(page, 'Enter', 'focus-confirm-cancel');
    await press(page, 'Escape', 'focus-cancel');
    await press(page, 'Enter', 'focus-confirm-cancel');
    await press(page, 'Enter', 'focus-start');
    await page.getByTestId('focus-summary').waitFor();
  }],

  ['the heatmap is one stop whose arrows walk the days, each named with its date and time', async ({ page, host }) => {
    dbExec(host, `INSERT INTO apps (app_id, process_name, display_name) VALUES ('kb-code', 'code', 'code');
      INSERT INTO activity_events (id, ts_start, ts_end, app_id, idle) VALUES
        ('kb1', '${at(-1, 9)}', '${at(-1, 11)}', 'kb-code', 0),
        ('kb2', '${at(-8, 9)}', '${at(-8, 9, 30)}', 'kb-code', 0);`);
    await page.getByTestId('nav-heatmap').focus();
    await press(page, 'Enter');
    await page.getByTestId('heatmap-calendar').waitFor();
    const today = localDate(0);
    const cells = page.locator('[data-testid^=heatmap-cell-]');
    expect((await cells.count()) === 365, 'a year of days');
    expect((await page.locator('[data-testid^=heatmap-cell-][tabindex="0"]').count()) === 1, 'one tab stop among the days');

    await page.getByTestId('heatmap-metric-productivity').focus();
    await press(page, 'Tab', `heatmap-cell-${today}`);
    const name = (date) => page.getByTestId(`heatmap-cell-${date}`).getAttribute('aria-label');
    expect(/No data|Active: 0 min/.test(await name(today)), `today named: ${await name(today)}`);
    await press(page, 'ArrowUp', `heatmap-cell-${localDate(-1)}`);
    expect((await name(localDate(-1))).endsWith(', Active: 120 min'), `yesterday named with its time: ${await name(localDate(-1))}`);
    // The tooltip follows the focus with the next render, not in the same instant.
    const tip = page.getByTestId('heatmap-tooltip').filter({ hasText: '120 min' });
    const shown = await tip.waitFor().then(() => true, () => false);
    expect(shown, `the focused day shows its tooltip${shown ? '' : `: ${await page.getByTestId('heatmap-tooltip').textContent({ timeout: 1000 }).catch(() => 'none')}`}`);
    await press(page, 'ArrowLeft', `heatmap-cell-${localDate(-8)}`);
    expect((await name(localDate(-8))).endsWith(', Active: 30 min'), `a week earlier: ${await name(localDate(-8))}`);
    await press(page, 'Enter', `heatmap-cell-${localDate(-8)}`);
    await page.getByTestId('heatmap-selected').waitFor();
    expect((await page.getByTestId(`heatmap-cell-${localDate(-8)}`).getAttribute('aria-pressed')) === 'true', 'chosen day pressed');
    await press(page, 'Home', /^heatmap-cell-/);
    await press(page, 'End', `heatmap-cell-${today}`);
    await press(page, 'ArrowLeft', `heatmap-cell-${localDate(-7)}`);
    // Tab leaves the days at once, and comes back to the day it left.
    await press(page, 'Tab');
    expect(!/^heatmap-cell-/.test(await focused(page)), 'Tab left the calendar');
    await press(page, 'Shift+Tab', `heatmap-cell-${localDate(-7)}`);
  }],

  ['the reports tabs follow the arrows and lead into their panel', async ({ page }) => {
    await page.getByTestId('nav-reports').focus();
    await press(page, 'Enter');
    await page.getByTestId('view-reports').waitFor();
    await page.getByTestId('reports-tab-weekly').focus();
    const selected = () => page.locator('[role=tab][aria-selected=true]').getAttribute('data-testid');
    await press(page, 'ArrowRight', 'reports-tab-monthly');
    expect((await selected()) === 'reports-tab-monthly', 'monthly selected with its focus');
    await page.getByTestId('monthly-report').waitFor();
    await press(page, 'End', 'reports-tab-websites');
    await page.getByTestId('reports-websites').waitFor();
    await press(page, 'ArrowRight', 'reports-tab-weekly');
    await press(page, 'ArrowLeft', 'reports-tab-websites');
    await press(page, 'Home', 'reports-tab-weekly');
    await page.getByTestId('weekly-report').waitFor();
    // One stop for the four tabs: Tab goes on into the panel they control.
    await press(page, 'Tab', 'reports-panel');
    const panel = page.getByRole('tabpanel');
    expect((await panel.getAttribute('aria-labelledby')) === (await page.getByTestId('reports-tab-weekly').getAttribute('id')), 'panel named by its tab');
    await press(page, 'Shift+Tab', 'reports-tab-weekly');
  }],

  ['the rules list is one tab stop, walked with the arrows; the editor takes the focus and gives it back', async ({ page }) => {
    await page.getByTestId('nav-settings').click();
    await page.getByTestId('settings-menu-rules').click();
    await page.getByTestId('rule-row-pattern').first().waitFor();
    const rows = await page.getByTestId('rule-row-pattern').count();
    expect(rows > 100, `the seeded rules are listed (${rows})`);
    const stops = await page.evaluate(() => {
      const controls = document.querySelectorAll('[data-testid=settings-tab-rules] [data-testid^="rule-"] button');
      return new Set([...controls].filter((b) => b.tabIndex >= 0)).size;
    });
    expect(stops === 1, `${stops} tab stops among the ${rows} rules`);
    await page.getByTestId('add-rule').focus();
    await press(page, 'Tab', 'rule-enabled');
    await press(page, 'ArrowDown', 'rule-enabled');
    await press(page, 'ArrowRight', 'rule-edit');
    const row = await page.evaluate(() => document.activeElement.closest('[role=row]').getAttribute('data-testid'));
    await press(page, 'Enter', 'rule-match-type');
    await press(page, 'Escape', 'rule-edit');
    expect((await page.evaluate(() => document.activeElement.closest('[role=row]').getAttribute('data-testid'))) === row, 'back on the same row');
    await press(page, 'Tab');
    expect((await page.evaluate(() => Boolean(document.activeElement.closest('[data-testid=rule-list]')))) === false, 'Tab left the list in one step');
  }],

  ['the timeline\'s hourly list and the full-screen timeline, taller than their boxes, are reached with Tab and scrolled with keys', async ({ page, host }) => {
    // Two days ago, each half hour an application of its own: more hours than the list shows
    // and a legend of many applications under the full-screen strip.
    const apps = Array.from({ length: 48 }, (_, i) => `kb-busy-${pad(i)}`);
    dbExec(host, `INSERT INTO apps (app_id, process_name, display_name) VALUES ${apps.map((a, i) => `('${a}', '${a}', 'Busy Application ${pad(i)}')`).join(', ')};
      INSERT INTO activity_events (id, ts_start, ts_end, app_id, idle) VALUES
        ${apps.map((a, i) => `('kb-b${i}', '${at(-2, Math.floor(i / 2), (i % 2) * 30)}', '${at(-2, Math.floor(i / 2), (i % 2) * 30 + 20)}', '${a}', 0)`).join(',\n')};`);
    await page.getByTestId('nav-timeline').focus();
    await press(page, 'Enter');
    await page.getByTestId('view-timeline').waitFor();
    for (let i = 0; i < 2; i++) await page.getByRole('button', { name: 'Previous day' }).click();
    await page.getByTestId('detail-mode-hourlyApp').click();
    await page.locator('[data-testid=timeline-hour]').first().waitFor();

    // What has the focus: whether it scrolls, how far, and whether its ring is drawn.
    const box = () => page.evaluate(() => {
      const el = document.activeElement;
      const s = getComputedStyle(el);
      return {
        scrolls: /auto|scroll/.test(s.overflowY) && el.scrollHeight > el.clientHeight + 1,
        top: el.scrollTop,
        end: Math.abs(el.scrollTop + el.clientHeight - el.scrollHeight) <= 1,
        ring: s.outlineStyle !== 'none' && parseFloat(s.outlineWidth) >= 2,
        name: el.getAttribute('aria-label'),
      };
    });
    const scrolledBy = async (key, ok, what) => {
      await page.keyboard.press(key);
      await readUntil(box, ok, what);
    };
    await page.getByTestId('detail-mode-hourlyApp').focus();
    await page.keyboard.press('Tab');
    const list = await readUntil(box, (b) => b.scrolls, 'Tab from the switch reaches the scrolling list');
    expect(list.ring && list.name === 'App time per hour', `the list shows its focus ring and is named: ${JSON.stringify(list)}`);
    await scrolledBy('PageDown', (b) => b.top > 0, 'Page Down scrolls the list');
    await scrolledBy('End', (b) => b.end, 'End scrolls the list to its end');
    await scrolledBy('Home', (b) => b.top === 0, 'Home scrolls it back');

    await page.getByTestId('timeline-fullscreen').focus();
    await press(page, 'Enter');
    await page.getByTestId('timeline-legend').waitFor();
    for (let i = 0; i < 4 && !(await box()).scrolls; i++) await page.keyboard.press('Tab');
    const body = await readUntil(box, (b) => b.scrolls, 'Tab reaches the full-screen timeline\'s body');
    expect(body.ring && body.name === 'Timeline and legend of the day', `the body shows its focus ring and is named: ${JSON.stringify(body)}`);
    await scrolledBy('ArrowDown', (b) => b.top > 0, 'Arrow Down scrolls the body');
    await scrolledBy('End', (b) => b.end, 'End scrolls the body to its end');
    await press(page, 'Escape');
    await page.getByTestId('timeline-dialog').waitFor({ state: 'detached' });
    await page.getByRole('button', { name: 'Today', exact: true }).click();
  }],
];
