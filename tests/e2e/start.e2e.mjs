import path from 'node:path';
import { ARTIFACTS, call, eventually, expect, openPage, signIn } from './harness.mjs';

const NAV = [
  ['dashboard', 'Dashboard'], ['focus', 'Focus'], ['timeline', 'Timeline'], ['heatmap', 'Heatmap'], ['apps', 'Apps'],
  ['goals', 'Goals'], ['achievements', 'Achievements'], ['reports', 'Reports'], ['profile', 'Profile'],
];

export const tests = [
  ['first start goes loading -> onboarding -> sign-in page', async (ctx) => {
    ctx.page = await openPage(ctx.browser, ctx.host);
    const page = ctx.page;
    await page.getByTestId('onboarding-step-1').waitFor();
    expect((await page.textContent('h1')) === 'Welcome to Dayweaver', 'the web view language (en-US) is shown');
    await page.screenshot({ path: path.join(ARTIFACTS, 'onboarding.png') });
    await page.getByText('Get Started').click();
    await page.getByTestId('role-developer').click();
    await page.getByTestId('purpose-study').click();
    const cont = page.getByRole('button', { name: 'Continue' });
    expect(await cont.isDisabled(), 'continue waits for a country');
    await page.getByTestId('country').selectOption('DE');
    await cont.click();
    await page.getByTestId('onboarding-step-3').waitFor();
    expect(await page.getByText('local SQLite file on this computer').count() === 1, 'the privacy text tells where the data is');
    // The confirmation shows for under a second: caught as it is written, not looked for.
    await page.evaluate(() => {
      window.__granted = false;
      new MutationObserver((_, observer) => {
        if (!document.body.textContent.includes('Permission granted! Entering...')) return;
        window.__granted = true;
        observer.disconnect();
      }).observe(document.body, { childList: true, subtree: true, characterData: true });
    });
    await page.getByText('Already granted, continue').click();
    await page.getByTestId('login-page').waitFor();
    expect(await page.evaluate(() => window.__granted), 'the grant was confirmed before the sign-in page');
    const seen = await page.evaluate(() => window.__gates);
    expect(JSON.stringify(seen) === '["loading-screen","onboarding","login-page"]', `gates seen: ${seen}`);
    const profile = JSON.parse(await call(ctx.host, 'get_kv_setting', { key: 'user_profile' }));
    expect(JSON.stringify(profile) === '{"role":"developer","country":"DE","purpose":"study"}', `profile stored: ${JSON.stringify(profile)}`);
    const done = await call(ctx.host, 'get_kv_setting', { key: 'onboarding_completed' });
    expect(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/.test(done), `completion time stored: ${done}`);
  }],

  ['after sign-in every navigation entry opens its view', async ({ page }) => {
    await signIn(page);
    for (const [key, title] of NAV) {
      await page.getByTestId(`nav-${key}`).click();
      await page.getByTestId(`view-${key}`).waitFor();
      expect((await page.getByTestId('view-title').textContent()) === title, `title of ${key}`);
    }
    await page.getByTestId('nav-settings').click();
    await page.getByTestId('view-settings').waitFor();
    await page.getByTestId('settings-tab-account').waitFor();
    await page.getByTestId('settings-menu-general').click();
    await page.screenshot({ path: path.join(ARTIFACTS, 'settings.png') });
  }],

  ['the navigate event switches views; unknown routes change nothing', async ({ page }) => {
    await page.evaluate(() => window.__dwTestEmit('navigate', '/focus'));
    await page.getByTestId('view-focus').waitFor();
    // Every view shown from here on, in order.
    await page.evaluate(() => {
      const now = () => document.querySelector('[data-testid^=view-]:not([data-testid=view-title])')?.getAttribute('data-testid');
      window.__views = [now()];
      new MutationObserver(() => {
        const view = now();
        if (view && window.__views[window.__views.length - 1] !== view) window.__views.push(view);
      }).observe(document.body, { childList: true, subtree: true });
    });
    await page.evaluate(() => window.__dwTestEmit('navigate', 'profile'));
    await page.evaluate(() => window.__dwTestEmit('navigate', '/timeline'));
    // A known route after them: once its view is shown, the two before it
    // have had their turn.
    await page.evaluate(() => window.__dwTestEmit('navigate', '/dashboard'));
    await page.getByTestId('view-dashboard').waitFor();
    const views = await page.evaluate(() => window.__views);
    expect(JSON.stringify(views) === '["view-focus","view-dashboard"]', `views shown: ${views}`);
  }],

  ['language, theme and colour survive a reload', async ({ page }) => {
    await page.getByTestId('nav-settings').click();
    await page.getByTestId('settings-menu-general').click();
    await page.getByTestId('language-zh-CN').click();
    await page.getByTestId('theme-light').click();
    await page.getByTestId('color-emerald').click();
    expect((await page.getAttribute('html', 'data-theme')) === 'light', 'light theme applied');
    await page.getByTestId('color-custom').click();
    await page.getByTestId('custom-color-input').fill('#66aacc');
    await eventually(
      async () => (await page.evaluate(() => document.documentElement.style.getPropertyValue('--primary'))) === '200 50% 60%',
      'custom colour written to the document',
    );
    await page.getByTestId('color-emerald').click();
    expect((await page.evaluate(() => document.documentElement.style.getPropertyValue('--primary'))) === '', 'custom colour removed');
    await page.reload();
    // The session outlives a restart: the frame opens without a new sign-in.
    await page.getByTestId('app-frame').waitFor();
    expect((await page.getAttribute('html', 'data-theme')) === 'light', 'theme restored');
    expect((await page.getAttribute('html', 'data-color')) === 'emerald', 'colour restored');
    expect((await page.getByTestId('view-title').textContent()) === '仪表盘', 'the frame opens on the dashboard in Chinese');
    await page.getByTestId('toggle-language').click();
    expect((await page.getByTestId('view-title').textContent()) === 'Dashboard', 'the sidebar switch goes back to English');
  }],

  ['going offline adds a banner under the top bar; coming back removes it', async ({ page }) => {
    await page.context().setOffline(true);
    await page.getByText('This device appears to be offline').waitFor();
    expect((await page.getByTestId('app-frame').count()) === 1, 'the frame stays');
    await page.context().setOffline(false);
    await eventually(async () => (await page.getByText('This device appears to be offline').count()) === 0, 'banner removed');
  }],

  ['the privacy switch reaches the native settings', async ({ page, host }) => {
    await page.getByTestId('nav-settings').click();
    await page.getByTestId('settings-menu-privacy').click();
    const sw = page.getByTestId('switch-record-url');
    await eventually(async () => (await sw.getAttribute('aria-checked')) === 'true', 'switch shows the native value');
    await sw.click();
    await eventually(async () => (await call(host, 'get_settings')).recordUrl === false, 'recordUrl stored natively');
    await eventually(async () => (await sw.getAttribute('aria-checked')) === 'false', 'switch off');
    await page.getByTestId('settings-menu-tracking').click();
    expect((await page.getByTestId('idle-threshold').textContent()).startsWith('3 '), 'idle threshold in minutes');
    expect((await page.getByTestId('sample-interval').textContent()).startsWith('2 '), 'sampling interval in seconds');
    expect(page.errors.length === 0, `page errors: ${page.errors.join('; ')}`);
  }],
];
