import { call, expect, openPage, settled, signIn } from './harness.mjs';

// What keeps moving while nothing changes. The real window draws without a
// GPU, so every frame in which something changes costs the processor: the live
// markers (the sidebar's and the top bar's dots, a running focus ring and its
// glow) beat twice a second from the page's own clock, a long session's arc
// moves once a second, and nothing runs an endless or an ever-restarted
// animation or transition. The costs are counted as the page shows them: the
// changes a second of what it draws.

const MARKERS = '[data-testid=sidebar] .rounded-full.bg-primary, [data-testid=topbar] .rounded-full.bg-primary';
const TOPBAR_DOT = '[data-testid=topbar] .rounded-full.bg-primary';
const RING = '[data-testid=focus-ring]';

/**
 * Starts noting, under NAME, the moments at which the elements matching
 * SELECTOR change WHAT (their opacity, or an attribute) and the values they
 * take. Changes made together (one task, so one frame to draw) are one change.
 * Answers how many elements it watches.
 */
const watchChanges = (page, name, selector, what) => page.evaluate(([name, sel, what]) => {
  const els = [...document.querySelectorAll(sel)];
  const read = (el) => (what === 'opacity' ? el.style.opacity || getComputedStyle(el).opacity : el.getAttribute(what));
  let last = els.map(read);
  const watch = { at: [], values: new Set(last) };
  (window.__watch ??= {})[name] = watch;
  const observer = new MutationObserver(() => {
    const now = els.map(read);
    if (now.some((v, i) => v !== last[i])) watch.at.push(performance.now());
    now.forEach((v) => watch.values.add(v));
    last = now;
  });
  for (const el of els) observer.observe(el, { attributes: true, attributeFilter: [what === 'opacity' ? 'style' : what] });
  return els.length;
}, [name, selector, what]);

/** Waits for the elements watched under NAME to change N times. */
const changed = (page, name, n) => page.waitForFunction(([name, n]) => window.__watch[name].at.length >= n, [name, n]);

/** Waits for N changes under NAME and answers their pace: changes a second from the first to the Nth. */
async function changesPerSecond(page, name, n) {
  await changed(page, name, n);
  return page.evaluate(([name, n]) => {
    const at = window.__watch[name].at;
    return ((n - 1) * 1000) / (at[n - 1] - at[0]);
  }, [name, n]);
}

const values = (page, name) => page.evaluate((name) => [...window.__watch[name].values].sort(), name);
const changes = (page, name) => page.evaluate((name) => window.__watch[name].at.length, name);

/**
 * Starts noting the animations and transitions that start (each element and
 * property, each time) and those that run endlessly or for long. An entrance
 * that plays once, whenever it begins, is neither.
 */
const watchAnimations = (page) => page.evaluate(() => {
  const ids = new WeakMap();
  let next = 0;
  const name = (el) => `<${el.tagName.toLowerCase()} ${el.getAttribute('class') ?? ''}>`;
  const starts = new Map();
  const long = new Set();
  const note = (e) => {
    if (!ids.has(e.target)) ids.set(e.target, ++next);
    const what = e.type.startsWith('transition') ? `transition of ${e.propertyName}` : `animation ${e.animationName}`;
    const key = `${ids.get(e.target)} ${what}${e.pseudoElement}`;
    const seen = starts.get(key) ?? { text: `${what} on ${name(e.target)}${e.pseudoElement}`, count: 0 };
    seen.count++;
    starts.set(key, seen);
  };
  for (const type of ['transitionrun', 'animationstart', 'animationiteration']) document.addEventListener(type, note, true);
  // Still to run for more than a few seconds, or for ever.
  const look = () => {
    for (const a of document.getAnimations()) {
      if (a.playState !== 'running') continue;
      const { endTime, localTime } = a.effect.getComputedTiming();
      if (endTime - localTime > 5000) long.add(`${a.constructor.name} on ${name(a.effect.target)} to run ${endTime} ms`);
    }
  };
  look();
  const timer = setInterval(look, 100);
  window.__animations = () => {
    look();
    clearInterval(timer);
    for (const type of ['transitionrun', 'animationstart', 'animationiteration']) document.removeEventListener(type, note, true);
    const restarted = [...starts.values()].filter((s) => s.count > 1).map((s) => `${s.text} ${s.count} times`);
    return [...long, ...restarted];
  };
});
const endlessOrRestarted = (page) => page.evaluate(() => window.__animations());

/** Waits for the focus clock to show a later second `n` times: a mark for "a while" that is what the page itself counts. */
async function ticks(page, n) {
  for (let i = 0; i < n; i++) {
    const before = await page.getByTestId('focus-clock').textContent();
    await page.waitForFunction((text) => document.querySelector('[data-testid=focus-clock]')?.textContent !== text, before);
  }
}

export const tests = [
  ['the dashboard\'s markers beat in steps, twice a second, and nothing keeps moving', async (ctx) => {
    await call(ctx.host, 'set_kv_setting', { key: 'onboarding_completed', value: new Date().toISOString() });
    // Tracking: the sidebar shows its dot beside the top bar's.
    if (!(await call(ctx.host, 'get_tracking_status')).isTracking) await call(ctx.host, 'toggle_tracking');
    ctx.page = await openPage(ctx.browser, ctx.host);
    const { page } = ctx;
    await signIn(page);
    await page.getByTestId('view-dashboard').waitFor();
    await page.locator(MARKERS).nth(1).waitFor();
    // From here on each element's animations and transitions may start once: an entrance that
    // begins late (the daily summary's drop-in comes a moment after the page) plays once.
    await settled(page);
    await watchAnimations(page);
    expect(await watchChanges(page, 'markers', MARKERS, 'opacity') === 2, 'the sidebar and the top bar have their dots');
    // Over four seconds of the design's pace: a change every half second, both dots in the same frames.
    const pace = await changesPerSecond(page, 'markers', 9);
    console.log(`       the dashboard's markers: ${pace.toFixed(2)} changes a second`);
    expect(pace <= 2.5, `the markers change ${pace.toFixed(1)} times a second`);
    const levels = await values(page, 'markers');
    expect(['0.999', '0.7', '0.4'].every((o) => levels.includes(o)), `the markers' levels: ${levels.join(', ')}`);
    const moving = await endlessOrRestarted(page);
    expect(moving.length === 0, `on the dashboard: ${moving.join(', ')}`);
    expect(page.errors.length === 0, page.errors.join('\n'));
  }],

  ['the focus ring beats only while a session runs, and a 25-minute session\'s arc moves once a second', async ({ page }) => {
    await page.getByTestId('nav-focus').click();
    await page.getByTestId('focus-start').waitFor();
    // Idle, nothing in the timer card beats while the markers do, through a whole cycle of their levels.
    expect(await watchChanges(page, 'idle ring', RING, 'opacity') === 1, 'the ring is drawn');
    await watchChanges(page, 'dot', TOPBAR_DOT, 'opacity');
    await changed(page, 'dot', 4);
    expect(await changes(page, 'idle ring') === 0, `the idle ring took ${(await values(page, 'idle ring')).join(', ')}`);
    expect(await page.locator('[data-testid=focus-timer] [style*=opacity]').count() === 0, 'an idle timer card beats');

    // The first preset: 25 minutes, in which a second moves the arc by less than a pixel.
    await page.getByTestId('focus-start').click();
    await page.getByTestId('focus-cancel').waitFor();
    // The button under the pointer turned from start into give up: its fades end first.
    await settled(page);
    await watchAnimations(page);
    expect(await watchChanges(page, 'ring', RING, 'opacity') === 1, 'the ring is drawn');
    expect(await watchChanges(page, 'arc', RING, 'stroke-dashoffset') === 1, 'the arc is drawn');
    const pace = await changesPerSecond(page, 'arc', 6);
    console.log(`       a 25-minute session's arc: ${pace.toFixed(2)} changes a second`);
    expect(pace <= 1.5, `the arc changes ${pace.toFixed(1)} times a second`);
    const levels = await values(page, 'ring');
    expect(['0.999', '0.7', '0.4'].every((o) => levels.includes(o)), `the running ring's levels: ${levels.join(', ')}`);
    const moving = await endlessOrRestarted(page);
    expect(moving.length === 0, `in a session: ${moving.join(', ')}`);
    expect(page.errors.length === 0, page.errors.join('\n'));
  }],

  ['asked for less motion, the ring and the dots hold still, whole, while the countdown goes on', async ({ page }) => {
    // (A wish that comes while they beat is the beat's own unit test: the page
    // hears of it at a frame of its choosing, which a test here cannot wait for.)
    await page.emulateMedia({ reducedMotion: 'reduce' });
    await page.reload();
    await signIn(page);
    await page.getByTestId('nav-focus').click();
    await page.getByTestId('focus-cancel').waitFor();
    await page.locator(MARKERS).nth(1).waitFor();
    expect(await watchChanges(page, 'still', `${RING}, ${MARKERS}`, 'opacity') === 3, 'the ring and the dots are drawn');
    await ticks(page, 3);
    const still = await values(page, 'still');
    expect(still.length === 1 && still[0] === '1', `opacities under reduced motion: ${still.join(', ')}`);

    await page.getByTestId('focus-cancel').click();
    await page.getByTestId('focus-confirm-cancel').click();
    await page.getByTestId('focus-start').waitFor();
    expect(page.errors.length === 0, page.errors.join('\n'));
  }],
];
