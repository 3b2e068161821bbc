// Accessibility: axe-core's WCAG 2.1 A and AA rules over every screen a user
// reaches (sign-in, onboarding, each view and reports tab, each settings tab,
// the new-goal dialog) in both themes; any critical or serious violation
// fails. Beside it, the keyboard behaviour of dialogs and the page language.
import { readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { ARTIFACTS, ROOT, call, dbExec, expect, openPage, signIn } from './harness.mjs';

const require = createRequire(path.join(ROOT, 'frontend/package.json'));
const AXE_SOURCE = readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
const TAGS = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'];
const SETTINGS_KEY = 'dayweaver-settings';
const VIEWS = ['dashboard', 'focus', 'timeline', 'heatmap', 'apps', 'goals', 'achievements', 'reports', 'profile'];
const REPORT_TABS = ['weekly', 'monthly', 'custom', 'websites'];
const SETTINGS_TABS = ['account', 'general', 'permissions', 'privacy', 'tracking', 'categories', 'rules', 'focus', 'data', 'about'];

const pad = (n) => String(n).padStart(2, '0');
function at(dayOffset, h, m) {
  const now = new Date();
  const d = new Date(now.getFullYear(), now.getMonth(), now.getDate() + dayOffset, h, m, 0);
  return d.toISOString().replace('.000Z', '+00:00');
}

// A day and a half of activity so that lists, rows, charts and bars are drawn.
function seed(host) {
  dbExec(host, `
    INSERT INTO apps (app_id, process_name, display_name) VALUES
      ('code', 'code', 'code'), ('chromium', 'chromium', 'chromium'), ('xterm', 'xterm', 'xterm'), ('e2e-odd', 'e2e-odd', 'E2E Odd');
    INSERT INTO activity_events (id, ts_start, ts_end, app_id, idle, url_domain, page_title) VALUES
      ('a1', '${at(0, 0, 10)}', '${at(0, 0, 50)}', 'code', 0, NULL, NULL),
      ('a2', '${at(0, 0, 50)}', '${at(0, 1, 20)}', 'chromium', 0, 'github.com', 'Pull request review'),
      ('a3', '${at(0, 1, 20)}', '${at(0, 1, 40)}', 'xterm', 0, NULL, NULL),
      ('a4', '${at(0, 1, 40)}', '${at(0, 1, 50)}', 'e2e-odd', 1, NULL, NULL),
      ('a5', '${at(-1, 9, 0)}', '${at(-1, 11, 0)}', 'code', 0, NULL, NULL),
      ('a6', '${at(-1, 11, 0)}', '${at(-1, 11, 30)}', 'chromium', 0, 'youtube.com', 'Video');
  `);
}

function goal(goalId, goalType, name, targetValue) {
  const now = new Date().toISOString();
  return {
    goalId, goalType, name, targetValue, targetUnit: goalType === 'efficiency' ? 'percent' : 'seconds', categoryId: null,
    isLimit: false, enabled: true, createdAt: now, updatedAt: now,
  };
}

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

/** Runs axe over the page as it is and adds the critical and serious violations to `found`. */
async function audit(page, screen, found, seen) {
  await page.waitForTimeout(600);
  // Colours are judged as they end, not halfway through a fade.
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
  if (!(await page.evaluate(() => Boolean(window.axe)))) await page.evaluate(AXE_SOURCE);
  const { violations, unsure } = await page.evaluate(async (tags) => {
    // axe leaves text over gradients undecided, which is nearly every text of
    // this page (the window's backdrop is a gradient, its glows overlap the
    // panels). Judged instead over the theme's plain page colour, with the
    // panels' own translucent colours kept, so contrast is decided everywhere.
    if (!document.getElementById('a11y-flat')) {
      const style = document.createElement('style');
      style.id = 'a11y-flat';
      style.textContent = 'html body { background: hsl(var(--background)) !important; } html body * { background-image: none !important; } .blur-3xl { display: none !important; }';
      document.head.append(style);
    }
    const r = await window.axe.run(document, { runOnly: { type: 'tag', values: tags }, resultTypes: ['violations', 'incomplete'] });
    const describe = (n) => `${n.target.join(' ')}: ${n.failureSummary?.split('\n').slice(1, 2).join('').trim() ?? ''}`;
    return {
      violations: r.violations
        .filter((v) => v.impact === 'critical' || v.impact === 'serious')
        .map((v) => ({ id: v.id, impact: v.impact, nodes: v.nodes.map(describe) })),
      // Contrast axe could not decide (text over an image or a gradient, say), kept for a reviewer.
      unsure: r.incomplete
        .filter((v) => v.id === 'color-contrast')
        .flatMap((v) => v.nodes.map((n) => `${n.target.join(' ')}: ${n.any[0]?.data?.messageKey ?? ''} ${n.any[0]?.data?.contrastRatio ?? ''}`)),
    };
  }, TAGS);
  unsureContrast.push(...unsure.map((u) => `${screen} ${u}`));
  seen.push(screen);
  for (const v of violations) found.push({ screen, ...v });
}

function verdict(found, seen, name) {
  writeFileSync(path.join(ARTIFACTS, `a11y-${name}.json`), JSON.stringify({ screens: seen, violations: found, unsureContrast }, null, 2));
  unsureContrast.length = 0;
  const nodes = found.reduce((n, v) => n + v.nodes.length, 0);
  const lines = found.map((v) => `${v.screen} ${v.id} (${v.impact}, ${v.nodes.length}): ${v.nodes.slice(0, 3).join(' | ')}`);
  expect(found.length === 0, `${found.length} violations on ${nodes} nodes over ${seen.length} screens:\n${lines.join('\n')}`);
}

async function openView(page, key) {
  await page.getByTestId(`nav-${key}`).click();
  await page.getByTestId(`view-${key}`).waitFor();
}

async function auditSignedIn(page, theme, found, seen) {
  for (const key of VIEWS) {
    await openView(page, key);
    if (key === 'reports') {
      for (const tab of REPORT_TABS) {
        await page.getByTestId(`reports-tab-${tab}`).click();
        await audit(page, `${theme} reports/${tab}`, found, seen);
      }
    } else {
      await audit(page, `${theme} ${key}`, found, seen);
    }
    if (key === 'goals') {
      await page.getByTestId('new-goal').click();
      await page.getByRole('dialog').waitFor();
      await audit(page, `${theme} goals/new-goal dialog`, found, seen);
      await page.keyboard.press('Escape');
      await page.getByRole('dialog').waitFor({ state: 'detached' });
    }
  }
  await page.getByTestId('nav-settings').click();
  for (const tab of SETTINGS_TABS) {
    await page.getByTestId(`settings-menu-${tab}`).click();
    await page.getByTestId(`settings-tab-${tab}`).waitFor();
    await audit(page, `${theme} settings/${tab}`, found, seen);
  }
}

export const tests = [
  ['onboarding and sign-in have no serious violation in either theme', async (ctx) => {
    ctx.page = await openPage(ctx.browser, ctx.host);
    const { page } = ctx;
    await page.emulateMedia({ reducedMotion: 'reduce' });
    const found = [];
    const seen = [];
    for (const theme of ['dark', 'light']) {
      dbExec(ctx.host, "DELETE FROM settings WHERE key = 'onboarding_completed'");
      await useTheme(page, theme, 'onboarding-step-1');
      await audit(page, `${theme} onboarding/welcome`, found, seen);
      await page.getByTestId('onboarding-step-1').getByRole('button').last().click();
      await page.getByTestId('onboarding-step-2').waitFor();
      await audit(page, `${theme} onboarding/profile`, found, seen);
      await call(ctx.host, 'set_kv_setting', { key: 'onboarding_completed', value: new Date().toISOString() });
      await page.reload();
      await page.getByTestId('login-page').waitFor();
      expect((await themeOf(page)) === theme, `sign-in shown in the ${theme} theme`);
      await audit(page, `${theme} sign-in`, found, seen);
      await page.getByTestId('switch-mode').click();
      await audit(page, `${theme} register`, found, seen);
      await page.getByTestId('switch-mode').click();
    }
    verdict(found, seen, 'start');
  }],

  ['every view, reports tab, settings tab and the new-goal dialog have no serious violation in either theme', async (ctx) => {
    seed(ctx.host);
    await call(ctx.host, 'create_goal', { goal: goal('a11y-focus', 'daily_focus', 'Deep work', 7200) });
    await call(ctx.host, 'create_goal', { goal: goal('a11y-eff', 'efficiency', 'Sharp day', 70) });
    const { page } = ctx;
    await signIn(page);
    const found = [];
    const seen = [];
    for (const theme of ['dark', 'light']) {
      await useTheme(page, theme, 'app-frame');
      await auditSignedIn(page, theme, found, seen);
    }
    verdict(found, seen, 'views');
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
