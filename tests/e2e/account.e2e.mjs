import { call, eventually, expect, openPage } from './harness.mjs';

const GRACE = { name: 'Grace', email: 'grace@example.org', password: 'grace-password' };

async function fillSignIn(page, email, password) {
  await page.locator('input[name=email]').fill(email);
  await page.locator('input[name=password]').fill(password);
}

export const tests = [
  ['registers with the code the service printed and reaches the frame', async (ctx) => {
    await call(ctx.host, 'set_kv_setting', { key: 'onboarding_completed', value: new Date().toISOString() });
    ctx.page = await openPage(ctx.browser, ctx.host);
    const page = ctx.page;
    await page.getByTestId('login-page').waitFor();
    await page.getByTestId('switch-mode').click();
    await page.locator('input[name=name]').fill(GRACE.name);
    await page.locator('input[name=email]').fill(GRACE.email);
    const sent = Date.now();
    await page.getByTestId('send-code').click();
    await page.getByText('Verification code sent to your email').waitFor();
    // A minute from the service's answer, a second at a time: however long
    // the answer took, no more seconds have gone than since the click.
    const resend = await page.getByTestId('send-code').textContent();
    const left = Number(/^Resend \((\d+)s\)$/.exec(resend)?.[1]);
    const gone = Math.floor((Date.now() - sent) / 1000);
    expect(left <= 60 && left >= 60 - gone, `the resend countdown runs: "${resend}" ${gone} s after the click`);
    let code = null;
    await eventually(() => (code = ctx.service.code(GRACE.email, 'register')), 'the service printed a code');
    await page.locator('input[name=verificationCode]').fill(`${code}x9`);
    expect((await page.locator('input[name=verificationCode]').inputValue()) === code, 'the code field keeps six digits');
    await page.locator('input[name=password]').fill(GRACE.password);
    await page.locator('input[name=confirmPassword]').fill(GRACE.password);
    await page.getByTestId('login-submit').click();
    expect((await page.getByTestId('login-error').textContent()) === 'Please read and agree to the Terms of Service and Privacy Policy.', 'agreement checked first');
    await page.getByTestId('agree-box').check();
    await page.getByTestId('login-submit').click();
    await page.getByTestId('app-frame').waitFor();

    await page.getByTestId('nav-settings').click();
    await page.getByTestId('settings-tab-account').waitFor();
    expect((await page.getByTestId('account-name').textContent()) === GRACE.name, 'the account tab shows the name');
    expect((await page.getByTestId('account-email').textContent()) === GRACE.email, 'and the e-mail');
    const token = await call(ctx.host, 'get_credential', { key: 'session_token' });
    expect(typeof token === 'string' && token.length > 20, 'the session token is in the credential store');
    const stored = await page.evaluate(() => Object.values(localStorage).join('\n'));
    expect(!stored.includes(token), 'and not in the page storage');
  }],

  ['signs out, refuses a wrong password with the service words, signs in again', async ({ page, host }) => {
    await page.getByTestId('account-logout').click();
    await page.getByTestId('login-page').waitFor();
    // The page leaves for the sign-in as it asks the store to drop the token.
    await eventually(async () => (await call(host, 'get_credential', { key: 'session_token' })) === null, 'the token is gone');
    await fillSignIn(page, GRACE.email, 'not-the-password');
    await page.getByTestId('login-submit').click();
    await page.getByTestId('login-error').waitFor();
    expect((await page.getByTestId('login-error').textContent()) === 'Wrong e-mail address or password', 'the service words are shown');
    await fillSignIn(page, GRACE.email, GRACE.password);
    await page.getByTestId('remember-box').check();
    await page.getByTestId('login-submit').click();
    await page.getByTestId('app-frame').waitFor();
    // The page stores it once the sign-in has answered, as the frame shows.
    await eventually(
      async () => (await call(host, 'get_credential', { key: 'remembered_password', email: GRACE.email })) === GRACE.password,
      'the remembered password is in the credential store',
      15000,
    );
  }],

  ['a restart keeps the session; a new avatar shows at once', async ({ page }) => {
    await page.reload();
    await page.getByTestId('app-frame').waitFor();
    await page.getByTestId('nav-settings').click();
    await page.getByTestId('settings-tab-account').waitFor();
    // A 40 by 20 PNG drawn by the page itself.
    const png = await page.evaluate(async () => {
      const c = document.createElement('canvas');
      c.width = 40;
      c.height = 20;
      c.getContext('2d').fillRect(0, 0, 40, 20);
      const blob = await new Promise((r) => c.toBlob(r, 'image/png'));
      return Array.from(new Uint8Array(await blob.arrayBuffer()));
    });
    await page.getByTestId('avatar-input').setInputFiles({ name: 'me.png', mimeType: 'image/png', buffer: Buffer.from(png) });
    const img = page.getByTestId('avatar-button').locator('img');
    await img.waitFor();
    await eventually(async () => (await img.evaluate((el) => el.complete && el.naturalWidth)) === 40, 'the uploaded picture loads');
    expect(page.errors.length === 0, `page errors: ${page.errors.join('; ')}`);
  }],
];
