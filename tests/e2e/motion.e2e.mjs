import { call, expect, openPage, settled, signIn } from './harness.mjs';

// What keeps moving while nothing changes. The real window draws without a
// GPU, so every frame an animation changes costs the processor: the live
// markers (the top bar's dot, a running focus ring and its glow) beat in a few
// steps a second from the page's own clock, and nothing runs an endless or an
// ever-restarted animation or transition.

/** The animations and transitions running now, by their element. */
const running = (page) => page.evaluate(() => document.getAnimations()
  .filter((a) => a.playState === 'running')
  .map((a) => `${a.constructor.name} on <${a.effect?.target?.tagName?.toLowerCase()} ${a.effect?.target?.getAttribute('class') ?? ''}>`));

/** Starts recording the opacities the elements matching SELECTOR take, each time they change. */
const watchOpacity = (page, selector) => page.evaluate((sel) => {
  window.__opacities = new Set();
  const els = [...document.querySelectorAll(sel)];
  const note = () => els.forEach((el) => window.__opacities.add(el.style.opacity || getComputedStyle(el).opacity));
  note();
  new MutationObserver(note).observe(document.body, { attributes: true, subtree: true, attributeFilter: ['style'] });
  return els.length;
}, selector);
const opacities = (page) => page.evaluate(() => [...window.__opacities].sort());

/** Waits for the focus clock to show a later second `n` times: a mark for "a while" that is what the page itself counts. */
async function ticks(page, n) {
  for (let i = 0; i < n; i++) {
    const before = await page.getByTestId('focus-clock').textContent();
    await page.waitForFunction((text) => document.querySelector('[data-testid=focus-clock]')?.textContent !== text, before);
  }
}

export const tests = [
  ['the live markers beat in steps from the page\'s clock and nothing else keeps moving, on the dashboard and in a session', async (ctx) => {
    await call(ctx.host, 'set_kv_setting', { key: 'onboarding_completed', value: new Date().toISOString() });
    ctx.page = await openPage(ctx.browser, ctx.host);
    const { page } = ctx;
    await signIn(page);
    await page.getByTestId('view-dashboard').waitFor();
    await settled(page);
    const dashboard = await running(page);
    expect(dashboard.length === 0, `running on the dashboard: ${dashboard.join(', ')}`);
    // The top bar's dot beats all the same: it takes the beat's levels in turn.
    expect(await watchOpacity(page, '[data-testid=topbar] .rounded-full.bg-primary') === 1, 'the top bar has its dot');
    await page.waitForFunction(() => ['1', '0.7', '0.4'].every((o) => window.__opacities.has(o)));

    await page.getByTestId('nav-focus').click();
    await page.getByTestId('focus-start').click();
    await page.getByTestId('focus-cancel').waitFor();
    expect(await watchOpacity(page, '[data-testid=focus-ring]') === 1, 'the ring is drawn');
    await page.waitForFunction(() => ['1', '0.7', '0.4'].every((o) => window.__opacities.has(o)));
    // Right after a tick of the countdown the arc has moved, and no transition carries it. The
    // button that took the start button's place under the pointer first ends its hover fade.
    await settled(page);
    await ticks(page, 1);
    const session = await running(page);
    expect(session.length === 0, `running in a session: ${session.join(', ')}`);

    // Asked for less motion, the ring and the dot hold still, whole, for the
    // seconds the countdown goes on.
    // (A wish that comes while they beat is the beat's own unit test: the page
    // hears of it at a frame of its choosing, which a test here cannot wait for.)
    await page.emulateMedia({ reducedMotion: 'reduce' });
    await page.reload();
    await signIn(page);
    await page.getByTestId('nav-focus').click();
    await page.getByTestId('focus-cancel').waitFor();
    expect(await watchOpacity(page, '[data-testid=focus-ring], [data-testid=topbar] .rounded-full.bg-primary') === 2, 'the ring and the dot are drawn');
    await ticks(page, 3);
    const still = await opacities(page);
    expect(still.length === 1 && still[0] === '1', `opacities under reduced motion: ${still.join(', ')}`);

    await page.getByTestId('focus-cancel').click();
    await page.getByTestId('focus-confirm-cancel').click();
    await page.getByTestId('focus-start').waitFor();
    expect(page.errors.length === 0, page.errors.join('\n'));
  }],
];
