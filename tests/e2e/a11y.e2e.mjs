// Accessibility: axe-core's WCAG 2.1 A and AA rules (the experimental ones of
// those levels included) over every screen a user reaches, in both themes:
// onboarding with its language menu and permission step, sign-in with the
// legal texts, each view and reports tab, each settings tab, every dialog, the
// toasts and celebrations, the update banner, and each view whose loading
// commands fail. Each screen is judged as drawn and again over the theme's
// flat page colour; any critical or serious violation fails. Beside it, the
// keyboard behaviour of dialogs and the page language.
import { readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { ARTIFACTS, ROOT, answerCommands, call, dbExec, expect, openPage, settled, signIn } from './harness.mjs';

const require = createRequire(path.join(ROOT, 'frontend/package.json'));
const AXE_SOURCE = readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
const TAGS = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'];
const SETTINGS_KEY = 'dayweaver-settings';
const VIEWS = ['dashboard', 'focus', 'timeline', 'heatmap', 'apps', 'goals', 'achievements', 'reports', 'profile'];
const REPORT_TABS = ['weekly', 'monthly', 'custom', 'websites'];
const SETTINGS_TABS = ['account', 'general', 'permissions', 'privacy', 'tracking', 'categories', 'rules', 'focus', 'data', 'about'];
// What the frame itself needs to stay up while every loading command fails.
const FRAME_COMMANDS = new Set(['get_kv_setting', 'set_kv_setting', 'set_tray_labels', 'update_tray_user', 'clear_tray_user']);

const pad = (n) => String(n).padStart(2, '0');
function at(dayOffset, h, m) {
  const now = new Date();
  const d = new Date(now.getFullYear(), now.getMonth(), now.getDate() + dayOffset, h, m, 0);
  return d.toISOString().replace('.000Z', '+00:00');
}

// Two weeks of activity so that lists, rows, charts and bars are drawn, with
// more sites and pages than their lists show without scrolling.
function seed(host) {
  const sites = Array.from({ length: 14 }, (_, i) => `site${pad(i)}.example`);
  const events = [
    `('a1', '${at(0, 0, 10)}', '${at(0, 0, 50)}', 'code', 0, NULL, NULL)`,
    `('a2', '${at(0, 0, 50)}', '${at(0, 1, 20)}', 'chromium', 0, 'github.com', 'Pull request review')`,
    `('a3', '${at(0, 1, 20)}', '${at(0, 1, 40)}', 'xterm', 0, NULL, NULL)`,
    `('a4', '${at(0, 1, 40)}', '${at(0, 1, 50)}', 'e2e-odd', 1, NULL, NULL)`,
  ];
  // Yesterday busy: each half hour an application of its own, so that the
  // timeline's hourly list and the full-screen timeline, with a legend of many
  // applications, are taller than their boxes at either window size.
  const busy = Array.from({ length: 48 }, (_, i) => `busy-${pad(i)}`);
  busy.forEach((app, i) => {
    const h = Math.floor(i / 2);
    const m = (i % 2) * 30;
    events.push(`('b${i}', '${at(-1, h, m)}', '${at(-1, h, m + 20)}', '${app}', 0, NULL, NULL)`);
  });
  for (let day = 1; day <= 14; day++) {
    events.push(`('c${day}', '${at(-day, 9, 0)}', '${at(-day, 11, 0)}', 'code', 0, NULL, NULL)`);
    sites.forEach((site, i) => {
      events.push(`('s${day}-${i}', '${at(-day, 12, i * 3)}', '${at(-day, 12, i * 3 + 2)}', 'chromium', 0, '${site}', 'Page ${i} of ${site}')`);
    });
  }
  dbExec(host, `
    INSERT INTO apps (app_id, process_name, display_name) VALUES
      ('code', 'code', 'code'), ('chromium', 'chromium', 'chromium'), ('xterm', 'xterm', 'xterm'), ('e2e-odd', 'e2e-odd', 'E2E Odd'),
      ${busy.map((app, i) => `('${app}', '${app}', 'Busy Application ${pad(i)}')`).join(', ')};
    INSERT INTO activity_events (id, ts_start, ts_end, app_id, idle, url_domain, page_title) VALUES ${events.join(',\n')};
    INSERT OR REPLACE INTO user_achievements (achievement_id, unlocked_at, progress, notified) VALUES
      ('ach_first_day', '${at(-3, 9, 0)}', 1, 1), ('ach_100_days', '${at(-2, 9, 0)}', 100, 1), ('ach_1000h', '${at(-1, 9, 0)}', 1, 1);
  `);
}

function goal(goalId, goalType, name, targetValue) {
  const now = new Date().toISOString();
  return {
    goalId, goalType, name, targetValue, targetUnit: goalType === 'efficiency' ? 'percent' : 'seconds', categoryId: null,
    isLimit: false, enabled: true, createdAt: now, updatedAt: now,
  };
}

const EPIC = {
  achievementId: 'ach_100_days', name: '100 days', description: 'Used for 100 days', icon: '🏆', category: 'expert',
  conditionType: 'cumulative', conditionMetric: 'usage_days', conditionValue: 100, points: 200, rarity: 'epic', hidden: false,
  startDate: null, endDate: null,
};

const unsureContrast = [];

const themeOf = (page) => page.evaluate(() => document.documentElement.getAttribute('data-theme'));

/**
 * Shows the page in `theme`: signed in through the sidebar's button, before
 * sign-in through the stored preference and a reload (tried again should the
 * running page have written its own preference over it before the reload).
 */
async function useTheme(page, theme, ready) {
  for (let attempt = 0; attempt < 3; attempt++) {
    if (await page.getByTestId('toggle-theme').count()) {
      if ((await themeOf(page)) !== theme) await page.getByTestId('toggle-theme').click();
    } else {
      await page.evaluate(([key, t]) => {
        let env = { state: {}, version: 0 };
        try {
          env = JSON.parse(localStorage.getItem(key)) ?? env;
        } catch {}
        env.state = { ...env.state, theme: t, language: 'en-US' };
        localStorage.setItem(key, JSON.stringify(env));
      }, [SETTINGS_KEY, theme]);
      await page.reload();
      await page.getByTestId(ready).waitFor();
    }
    if ((await themeOf(page)) === theme) return;
  }
  throw new Error(`the page did not take the ${theme} theme`);
}

/**
 * Lets the audit hold the page's own timers of a second or more: while held,
 * such a timer that comes due waits for the release (a toast's or a
 * celebration's end, say), so that what is judged is still there at the end.
 * axe's own short timers run as usual.
 */
function holdTimers() {
  const set = window.setTimeout.bind(window);
  const clear = window.clearTimeout.bind(window);
  const due = new Map();
  let holding = false;
  window.setTimeout = (fn, ms, ...args) => {
    if (typeof fn !== 'function' || !(ms >= 1000)) return set(fn, ms, ...args);
    const id = set(() => (holding ? due.set(id, () => fn(...args)) : fn(...args)), ms);
    return id;
  };
  window.clearTimeout = (id) => {
    due.delete(id);
    clear(id);
  };
  // A message that shows once after a load and not for long is held from the
  // moment it shows: the test names it before the reload.
  const wanted = sessionStorage.getItem('a11y-hold-when-shown');
  if (wanted) {
    sessionStorage.removeItem('a11y-hold-when-shown');
    new MutationObserver((_, observer) => {
      if (!document.querySelector(`[data-testid="${wanted}"]`)) return;
      holding = true;
      observer.disconnect();
    }).observe(document, { childList: true, subtree: true });
  }
  window.__a11yHold = (on) => {
    holding = on;
    if (on) return;
    const fns = [...due.values()];
    due.clear();
    for (const fn of fns) fn();
  };
}

/**
 * Waits until the screen is drawn as it will be judged (the harness's
 * `settled`: its data in, no spinner of the view or of a dialog, its fades and
 * slides started and where they end); a screen that does not get there fails.
 */
async function drawn(page, screen) {
  await settled(page).catch((e) => {
    throw new Error(`${screen}: ${e.message}`);
  });
}

async function loadAxe(page) {
  if (!(await page.evaluate(() => Boolean(window.axe)))) await page.evaluate(AXE_SOURCE);
}

/**
 * Runs axe over the page as it is drawn, then its contrast rule again over the
 * theme's flat page colour, and adds the critical and serious violations of
 * both to `found`. A message that goes away by itself is held on screen while
 * it is judged, `within` its own element (a test id), and must still be there
 * afterwards.
 */
async function audit(page, screen, found, seen, { within } = {}) {
  await loadAxe(page);
  await page.evaluate(() => window.__a11yHold?.(true));
  // Once the screen's data is in and its fades and slides have started,
  // colours are judged as they end, not halfway (or before a fade-in has
  // begun, when all is transparent).
  await drawn(page, screen);
  await page.evaluate(() => {
    for (const a of document.getAnimations()) {
      try {
        a.finish();
      } catch {
        // endless ones (spinners) cannot finish
      }
    }
  });
  const theme = await themeOf(page);
  expect(screen.startsWith(`${theme} `), `${screen} is shown in the ${theme} theme`);
  const { violations, unsure } = await page.evaluate(async ([tags, within]) => {
    const context = within ? { include: [[`[data-testid="${within}"]`]] } : document;
    // Rules are named one by one, so that the experimental ones of these levels run too.
    const rules = window.axe.getRules(tags).map((r) => r.ruleId);
    const describe = (n) => `${n.target.join(' ')}: ${n.failureSummary?.split('\n').slice(1, 2).join('').trim() ?? ''}`;
    const serious = (r, how) =>
      r.violations
        .filter((v) => v.impact === 'critical' || v.impact === 'serious')
        .map((v) => ({ id: v.id, how, impact: v.impact, nodes: v.nodes.map(describe) }));
    const drawn = await window.axe.run(context, { runOnly: { type: 'rule', values: rules }, resultTypes: ['violations'] });
    // axe leaves text over gradients undecided, which is nearly every text of
    // this page (the window's backdrop is a gradient, its glows overlap the
    // panels). Judged again over the theme's plain page colour, with the
    // panels' own translucent colours kept, so contrast is decided everywhere.
    const style = document.createElement('style');
    style.textContent = 'html body { background: hsl(var(--background)) !important; } html body * { background-image: none !important; } .blur-3xl { display: none !important; }';
    document.head.append(style);
    let flat;
    try {
      flat = await window.axe.run(context, { runOnly: { type: 'rule', values: ['color-contrast'] }, resultTypes: ['violations', 'incomplete'] });
    } finally {
      style.remove();
    }
    return {
      violations: [...serious(drawn, 'drawn'), ...serious(flat, 'flat')],
      // Contrast axe could not decide even so (text over an image, say), kept for a reviewer.
      unsure: flat.incomplete
        .filter((v) => v.id === 'color-contrast')
        .flatMap((v) => v.nodes.map((n) => `${n.target.join(' ')}: ${n.any[0]?.data?.messageKey ?? ''} ${n.any[0]?.data?.contrastRatio ?? ''}`)),
    };
  }, [TAGS, within ?? null]);
  if (within) expect((await page.getByTestId(within).count()) > 0, `${screen}: ${within} went away before it was judged`);
  await page.evaluate(() => window.__a11yHold?.(false));
  unsureContrast.push(...unsure.map((u) => `${screen} ${u}`));
  seen.push(screen);
  for (const v of violations) found.push({ screen, ...v });
}

function verdict(found, seen, name) {
  writeFileSync(path.join(ARTIFACTS, `a11y-${name}.json`), JSON.stringify({ screens: seen, violations: found, unsureContrast }, null, 2));
  unsureContrast.length = 0;
  const nodes = found.reduce((n, v) => n + v.nodes.length, 0);
  const lines = found.map((v) => `${v.screen} ${v.id} ${v.how} (${v.impact}, ${v.nodes.length}): ${v.nodes.slice(0, 3).join(' | ')}`);
  console.log(`       ${name}: ${seen.length} screens, ${found.length} violations on ${nodes} nodes`);
  expect(found.length === 0, `${found.length} violations on ${nodes} nodes over ${seen.length} screens:\n${lines.join('\n')}`);
}

async function openView(page, key) {
  await page.getByTestId(`nav-${key}`).click();
  await page.getByTestId(`view-${key}`).waitFor();
}

async function openSettingsTab(page, tab) {
  await page.getByTestId(`settings-menu-${tab}`).click();
  await page.getByTestId(`settings-tab-${tab}`).waitFor();
}

/** Whether a box inside the element `within` (a test id) scrolls: content taller than it, scrolled inside it. */
const scrollsInside = (page, within) => page.getByTestId(within).evaluate((root) => [root, ...root.querySelectorAll('*')]
  .some((el) => /auto|scroll/.test(getComputedStyle(el).overflowY) && el.scrollHeight > el.clientHeight + 1));

/**
 * The timeline of the busy day, at the default window and the smallest one:
 * its hourly list, and the full-screen timeline, each taller than its box, so
 * that the keyboard must be able to scroll them.
 */
async function auditScrollingTimeline(page, theme, found, seen) {
  await page.getByRole('button', { name: 'Previous day' }).click();
  await page.getByTestId('detail-mode-hourlyApp').click();
  await page.locator('[data-testid=timeline-hour]').first().waitFor();
  for (const size of [{ width: 1280, height: 800 }, { width: 1024, height: 600 }]) {
    const at = `${size.width}×${size.height}`;
    await page.setViewportSize(size);
    expect(await scrollsInside(page, 'timeline-details'), `${theme} ${at}: the hourly list scrolls`);
    await audit(page, `${theme} timeline/hourly list ${at}`, found, seen);
    await page.getByTestId('timeline-fullscreen').click();
    await page.getByTestId('timeline-legend').waitFor();
    expect(await scrollsInside(page, 'timeline-dialog'), `${theme} ${at}: the full-screen timeline scrolls`);
    await audit(page, `${theme} timeline/full-screen busy ${at}`, found, seen);
    await page.keyboard.press('Escape');
    await page.getByTestId('timeline-dialog').waitFor({ state: 'detached' });
  }
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.getByTestId('detail-mode-segments').click();
  await page.getByRole('button', { name: 'Today', exact: true }).click();
  await page.getByRole('button', { name: 'Today', exact: true }).waitFor({ state: 'detached' });
}

/** Opens a dialog with `open`, audits it, and closes it with Escape. */
async function auditDialog(page, open, testId, screen, found, seen) {
  await open();
  await page.getByTestId(testId).waitFor();
  await audit(page, screen, found, seen);
  await page.keyboard.press('Escape');
  await page.getByTestId(testId).waitFor({ state: 'detached' });
}

async function auditViews(page, theme, found, seen) {
  for (const key of VIEWS) {
    await openView(page, key);
    if (key === 'reports') {
      for (const tab of REPORT_TABS) {
        await page.getByTestId(`reports-tab-${tab}`).click();
        await audit(page, `${theme} reports/${tab}`, found, seen);
      }
      // Last week is always whole, with its lists of sites and pages.
      await page.getByTestId('reports-tab-weekly').click();
      await page.getByTestId('week-prev').click();
      await page.getByTestId('weekly-pages').waitFor();
      await audit(page, `${theme} reports/weekly last week`, found, seen);
      continue;
    }
    await audit(page, `${theme} ${key}`, found, seen);
    if (key === 'goals') {
      await auditDialog(page, () => page.getByTestId('new-goal').click(), 'goal-dialog', `${theme} goals/new-goal dialog`, found, seen);
    } else if (key === 'achievements') {
      const card = page.locator('[data-testid^=ach-card-]').first();
      await auditDialog(page, () => card.click(), 'ach-detail', `${theme} achievements/detail dialog`, found, seen);
    } else if (key === 'profile') {
      await auditDialog(page, () => page.getByTestId('featured-slot-0').click(), 'badge-dialog', `${theme} profile/badge dialog`, found, seen);
    } else if (key === 'timeline') {
      await auditDialog(page, () => page.getByTestId('timeline-fullscreen').click(), 'timeline-dialog', `${theme} timeline/full-screen dialog`, found, seen);
      await auditScrollingTimeline(page, theme, found, seen);
    } else if (key === 'heatmap') {
      await page.locator('[data-testid^=heatmap-cell-][data-level="4"]').first().click();
      await page.getByTestId('heatmap-selected').waitFor();
      await audit(page, `${theme} heatmap/day chosen`, found, seen);
    }
  }
}

async function auditSettings(page, theme, found, seen) {
  await page.getByTestId('nav-settings').click();
  for (const tab of SETTINGS_TABS) {
    await openSettingsTab(page, tab);
    await audit(page, `${theme} settings/${tab}`, found, seen);
    if (tab === 'categories') {
      await auditDialog(page, () => page.getByTestId('add-category').click(), 'add-category-dialog', `${theme} settings/categories add dialog`, found, seen);
    } else if (tab === 'rules') {
      await page.getByTestId('add-rule').click();
      await page.getByTestId('rule-editor').waitFor();
      await audit(page, `${theme} settings/rules editor`, found, seen);
      await page.getByTestId('rule-editor').getByRole('button', { name: 'Cancel' }).click();
    } else if (tab === 'focus') {
      await auditDialog(page, () => page.getByTestId('focus-rules-add-block').click(), 'focus-rule-picker', `${theme} settings/focus rule picker`, found, seen);
    } else if (tab === 'data') {
      await auditDialog(page, () => page.getByTestId('clear-all').click(), 'clear-confirm', `${theme} settings/data clear dialog`, found, seen);
    }
  }
}

/** A focus session from start to give-up, with its toast, the intercept and the summary on the way. */
async function auditFocusSession(page, theme, found, seen) {
  await openView(page, 'focus');
  await page.getByTestId('focus-start').click();
  await page.getByTestId('focus-progress').waitFor();
  await audit(page, `${theme} focus/session`, found, seen);
  await page.evaluate(() => window.__dwTestEmit('distraction_detected', 'Space Game'));
  await page.getByTestId('focus-distraction-toast').waitFor();
  await audit(page, `${theme} focus/distraction toast`, found, seen, { within: 'focus-distraction-toast' });
  await page.evaluate(() => window.__dwTestEmit('distraction_intercept', 'Space Game'));
  await page.getByTestId('intercept-overlay').waitFor();
  await audit(page, `${theme} focus/intercept`, found, seen);
  await page.getByTestId('intercept-return').click();
  await page.getByTestId('intercept-overlay').waitFor({ state: 'detached' });
  await page.getByTestId('focus-cancel').click();
  await page.getByTestId('focus-confirm-cancel').waitFor();
  await audit(page, `${theme} focus/give-up confirmation`, found, seen);
  await page.getByTestId('focus-confirm-cancel').click();
  await page.getByTestId('focus-summary').waitFor();
  await audit(page, `${theme} focus/summary`, found, seen, { within: 'focus-summary' });
  await page.getByTestId('focus-summary').waitFor({ state: 'detached' });
}

/** The unlock toast and the celebration, as the background checks raise them. */
async function auditUnlock(page, theme, found, seen) {
  await page.evaluate((a) => window.dispatchEvent(new CustomEvent('achievement-unlocked', { detail: a })), EPIC);
  await page.getByTestId('achievement-toast').waitFor();
  await audit(page, `${theme} achievement toast`, found, seen, { within: 'achievement-toasts' });
  // Its time is up by now.
  await page.getByTestId('achievement-toast').waitFor({ state: 'detached' });
  for (const rarity of ['epic', 'legendary']) {
    await page.evaluate((a) => window.dispatchEvent(new CustomEvent('achievement-celebration', { detail: a })), { ...EPIC, rarity });
    await page.getByTestId('achievement-celebration').waitFor();
    await audit(page, `${theme} achievement celebration (${rarity})`, found, seen, { within: 'achievement-celebration' });
    await page.getByTestId('celebration-close').click();
    await page.getByTestId('achievement-celebration').waitFor({ state: 'detached' });
  }
}

/**
 * Fresh starts of the frame: with the day's summary strip due, with a focus
 * milestone to celebrate, and with an update on offer that then fails.
 */
async function auditStartOfDay(ctx, theme, found, seen) {
  const { page, host } = ctx;
  await page.evaluate(() => {
    localStorage.removeItem('dayweaver_daily_summary_shown');
    sessionStorage.setItem('a11y-hold-when-shown', 'daily-summary');
  });
  await page.reload();
  // Loaded before the strip shows, which is not there for long.
  await page.getByTestId('app-frame').waitFor();
  await loadAxe(page);
  await page.getByTestId('daily-summary').waitFor();
  await audit(page, `${theme} daily summary`, found, seen, { within: 'daily-summary' });

  const now = new Date();
  const utc = (d) => d.toISOString().replace(/\.\d{3}Z$/, '+00:00');
  dbExec(host, `INSERT INTO milestone_events (id, milestone_type, triggered_at, seen, cooldown_until) VALUES
    ('a11y-${theme}', 'focus_60min', '${utc(now)}', 0, '${utc(new Date(now.getTime() + 3600_000))}')`);
  const stop = await answerCommands(page, host, (cmd) => {
    if (cmd === 'plugin:updater|check') {
      return { result: { available: true, currentVersion: '0.1.0', version: '9.9.9', date: null, body: 'Faster reports' } };
    }
    if (cmd === 'plugin:updater|download_and_install') return { error: 'the update could not be verified' };
    return undefined;
  });
  await page.evaluate(() => sessionStorage.setItem('a11y-hold-when-shown', 'milestone-celebration'));
  await page.reload();
  await page.getByTestId('app-frame').waitFor();
  await loadAxe(page);
  await page.getByTestId('milestone-celebration').waitFor();
  await audit(page, `${theme} milestone celebration`, found, seen, { within: 'milestone-celebration' });
  await page.getByTestId('update-banner').waitFor();
  await page.getByTestId('milestone-celebration').waitFor({ state: 'detached' });
  await audit(page, `${theme} update banner`, found, seen);
  await page.getByTestId('update-banner').getByRole('button').first().click();
  await page.getByTestId('update-banner').getByRole('button', { name: 'Retry' }).waitFor();
  await audit(page, `${theme} update banner failed`, found, seen);
  await stop();
}

export const tests = [
  ['onboarding, sign-in, registration, password reset and the legal texts have no serious violation in either theme', async (ctx) => {
    ctx.page = await openPage(ctx.browser, ctx.host);
    const { page } = ctx;
    await page.emulateMedia({ reducedMotion: 'reduce' });
    const found = [];
    const seen = [];
    const stop = await answerCommands(page, ctx.host, (cmd) => (cmd === 'check_permissions' ? { result: { accessibility: false, notifications: true } } : undefined));
    for (const theme of ['dark', 'light']) {
      dbExec(ctx.host, "DELETE FROM settings WHERE key = 'onboarding_completed'");
      await useTheme(page, theme, 'onboarding-step-1');
      await audit(page, `${theme} onboarding/welcome`, found, seen);
      await page.getByTestId('onboarding-language').click();
      await page.getByRole('menu').waitFor();
      await audit(page, `${theme} onboarding/language menu`, found, seen);
      await page.keyboard.press('Escape');
      await page.getByRole('menu').waitFor({ state: 'detached' });
      await page.getByTestId('onboarding-step-1').getByRole('button').last().click();
      await page.getByTestId('onboarding-step-2').waitFor();
      await page.getByTestId('role-developer').click();
      await page.getByTestId('country').selectOption('DE');
      await page.getByTestId('purpose-study').click();
      await audit(page, `${theme} onboarding/profile`, found, seen);
      await page.getByTestId('onboarding-step-2').getByRole('button').last().click();
      await page.getByTestId('onboarding-step-3').waitFor();
      await audit(page, `${theme} onboarding/permission`, found, seen);
      await page.getByTestId('onboarding-step-3').getByRole('button', { name: 'Already granted, continue' }).click();
      await page.getByTestId('onboarding-step-3').getByRole('button', { name: 'Already granted, continue' }).waitFor();
      await page.waitForFunction(() => /Permission not granted/.test(document.body.textContent));
      await audit(page, `${theme} onboarding/permission denied`, found, seen);

      await call(ctx.host, 'set_kv_setting', { key: 'onboarding_completed', value: new Date().toISOString() });
      await page.reload();
      await page.getByTestId('login-page').waitFor();
      expect((await themeOf(page)) === theme, `sign-in shown in the ${theme} theme`);
      await audit(page, `${theme} sign-in`, found, seen);
      await auditDialog(page, () => page.getByTestId('open-terms').click(), 'legal-dialog', `${theme} sign-in/terms`, found, seen);
      await auditDialog(page, () => page.getByTestId('open-privacy').click(), 'legal-dialog', `${theme} sign-in/privacy`, found, seen);
      await page.getByTestId('switch-mode').click();
      await audit(page, `${theme} register`, found, seen);
      await page.getByTestId('switch-mode').click();
      await page.getByTestId('forgot-password').click();
      await page.getByTestId('back-to-login').waitFor();
      await audit(page, `${theme} password reset`, found, seen);
      await page.getByTestId('back-to-login').click();
    }
    await stop();
    verdict(found, seen, 'start');
  }],

  ['every view, tab, dialog, toast, celebration and the update banner have no serious violation in either theme', async (ctx) => {
    seed(ctx.host);
    await call(ctx.host, 'create_goal', { goal: goal('a11y-focus', 'daily_focus', 'Deep work', 7200) });
    await call(ctx.host, 'create_goal', { goal: goal('a11y-eff', 'efficiency', 'Sharp day', 70) });
    const { page } = ctx;
    await page.addInitScript(holdTimers);
    await page.reload();
    await signIn(page);
    const found = [];
    const seen = [];
    for (const theme of ['dark', 'light']) {
      await useTheme(page, theme, 'app-frame');
      await auditViews(page, theme, found, seen);
      await auditFocusSession(page, theme, found, seen);
      await auditUnlock(page, theme, found, seen);
      await auditSettings(page, theme, found, seen);
      await auditStartOfDay(ctx, theme, found, seen);
    }
    verdict(found, seen, 'views');
  }],

  ['each view and tab whose commands fail has no serious violation in either theme', async (ctx) => {
    const { page, host } = ctx;
    const found = [];
    const seen = [];
    const stop = await answerCommands(page, host, (cmd) => (FRAME_COMMANDS.has(cmd) ? undefined : { error: '数据库已锁定' }));
    for (const theme of ['dark', 'light']) {
      await useTheme(page, theme, 'app-frame');
      for (const key of VIEWS) {
        await openView(page, key);
        if (key === 'reports') {
          for (const tab of REPORT_TABS) {
            await page.getByTestId(`reports-tab-${tab}`).click();
            await audit(page, `${theme} failed reports/${tab}`, found, seen);
          }
        } else {
          await audit(page, `${theme} failed ${key}`, found, seen);
        }
      }
      await page.getByTestId('nav-settings').click();
      for (const tab of SETTINGS_TABS) {
        await openSettingsTab(page, tab);
        await audit(page, `${theme} failed settings/${tab}`, found, seen);
      }
    }
    await stop();
    verdict(found, seen, 'failed');
  }],

  ['dialogs take focus, keep Tab inside and close on Escape; the page language follows the interface', async ({ page }) => {
    await openView(page, 'goals');
    const opener = page.getByTestId('new-goal');
    await opener.click();
    const dialog = page.getByRole('dialog');
    await dialog.waitFor();
    const inside = () => page.evaluate(() => Boolean(document.activeElement?.closest('[role=dialog]')));
    expect(await inside(), 'focus moved into the new-goal dialog');
    for (let i = 0; i < 25; i++) {
      await page.keyboard.press(i % 5 === 4 ? 'Shift+Tab' : 'Tab');
      expect(await inside(), `focus stays in the dialog after ${i + 1} presses`);
    }
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    expect(await opener.evaluate((el) => el === document.activeElement), 'focus returns to the button that opened it');

    expect((await page.evaluate(() => document.documentElement.lang)) === 'en-US', 'lang is en-US for English');
    await page.getByTestId('toggle-language').click();
    await page.waitForFunction(() => document.documentElement.lang === 'zh-CN');
    await page.getByTestId('toggle-language').click();
    await page.waitForFunction(() => document.documentElement.lang === 'en-US');

    // The terms dialog of the sign-in page.
    await page.getByTestId('nav-settings').click();
    await page.getByTestId('account-logout').click();
    await page.getByTestId('login-page').waitFor();
    await page.getByTestId('open-terms').click();
    await page.getByTestId('legal-dialog').waitFor();
    expect(await inside(), 'focus moved into the terms dialog');
    await page.keyboard.press('Escape');
    await page.getByTestId('legal-dialog').waitFor({ state: 'detached' });
  }],
];
