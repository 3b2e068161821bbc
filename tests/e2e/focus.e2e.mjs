import path from 'node:path';
import { ARTIFACTS, call, dbExec, dbRows, eventually, expect, holdWhileShown, openPage, readUntil, settled, SHOT, signIn } from './harness.mjs';

const MIN = 60_000;
const DAY = 86_400_000;
// Native timestamp text: UTC with a numeric zero offset.
const ts = (ms) => new Date(ms).toISOString().replace('Z', '+00:00');

function seed(host) {
  const now = Date.now();
  // Today's activity stays on today's date however soon after midnight the test runs.
  const today = Math.max(now, new Date().setHours(1, 40, 0, 0));
  dbExec(host, `INSERT INTO apps (app_id, process_name, display_name) VALUES
    ('e2e-game', 'e2e-game.exe', 'Space Game'), ('nvim', 'nvim', 'Neovim');
    INSERT INTO activity_events (id, ts_start, ts_end, app_id) VALUES
    ('ev1', '${ts(today - 90 * MIN)}', '${ts(today - 45 * MIN)}', 'nvim'),
    ('ev2', '${ts(today - 40 * MIN)}', '${ts(today - 30 * MIN)}', 'e2e-game');
    INSERT INTO focus_sessions (id, started_at, target_sec, status, ended_at) VALUES
    ('f1', '${ts(now - 3 * 60 * MIN)}', 1500, 'completed', '${ts(now - 3 * 60 * MIN + 25 * MIN)}'),
    ('f2', '${ts(now - DAY)}', 3000, 'cancelled', '${ts(now - DAY + 10 * MIN)}'),
    ('f3', '${ts(now - 3 * DAY)}', 3000, 'completed', '${ts(now - 3 * DAY + 50 * MIN)}'),
    ('f4', '${ts(now - 8 * DAY)}', 5400, 'completed', '${ts(now - 8 * DAY + 90 * MIN)}');`);
}

const GOAL_ID = '6f1c8a52-3d2e-4c11-9a0b-0c2d4e6f8a10';

/** Where the texts and boxes inside the card reach past its own box (with half a pixel to spare). */
function outsideCard(card) {
  const box = card.getBoundingClientRect();
  const out = (r) => r.width > 0 && (r.left < box.left - 0.5 || r.right > box.right + 0.5 || r.top < box.top - 0.5 || r.bottom > box.bottom + 0.5);
  const found = [];
  for (const el of card.querySelectorAll('*')) if (out(el.getBoundingClientRect())) found.push(`<${el.tagName.toLowerCase()}> ${el.textContent}`);
  const walk = document.createTreeWalker(card, NodeFilter.SHOW_TEXT);
  for (let node = walk.nextNode(); node; node = walk.nextNode()) {
    const range = document.createRange();
    range.selectNodeContents(node);
    if ([...range.getClientRects()].some(out)) found.push(`text "${node.textContent}"`);
  }
  return found;
}

/** The texts of the elements that take more than one line: fragments more than half a font size apart start a new one. */
function wrappedTexts(els) {
  return els.filter((el) => {
    const size = parseFloat(getComputedStyle(el).fontSize);
    const tops = [];
    const walk = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
    for (let node = walk.nextNode(); node; node = walk.nextNode()) {
      const range = document.createRange();
      range.selectNodeContents(node);
      for (const r of range.getClientRects()) if (r.width > 0) tops.push(r.top);
    }
    tops.sort((a, b) => a - b);
    return tops.some((top, i) => i > 0 && top - tops[i - 1] > size / 2);
  }).map((el) => el.textContent);
}

/**
 * Reads the ring's drawn arc every 100 ms, as the seconds left it shows, against the exact
 * seconds left of the session begun at `start` (ms), from the clock's first change on (a glide
 * from an earlier state has ended by then) until the samples span `spanMs`; answers the
 * differences (shown minus exact), sorted.
 */
async function ringLags(page, start, targetSec, spanMs) {
  await page.evaluate(([start, target]) => {
    const ring = document.querySelector('[data-testid=focus-ring]');
    const clock = document.querySelector('[data-testid=focus-clock]');
    const length = 2 * Math.PI * Number(ring.getAttribute('r'));
    const first = clock.textContent;
    const samples = (window.__ringSamples = []);
    window.__ringSampler = setInterval(() => {
      if (samples.length === 0 && clock.textContent === first) return;
      const shown = (target * Number(ring.getAttribute('stroke-dashoffset'))) / length;
      samples.push({ at: Date.now(), lag: shown - (target - (Date.now() - start) / 1000) });
    }, 100);
  }, [start, targetSec]);
  await page.waitForFunction((span) => {
    const s = window.__ringSamples;
    return s.length > 0 && s[s.length - 1].at - s[0].at >= span;
  }, spanMs);
  return page.evaluate(() => {
    clearInterval(window.__ringSampler);
    return window.__ringSamples.map((s) => s.lag).sort((a, b) => a - b);
  });
}

async function shot(page, name) {
  await page.screenshot({ ...SHOT, path: path.join(ARTIFACTS, `focus-${name}.png`) });
}

export const tests = [
  ['the focus page shows the week, the goal, recent sessions and the blocked apps', async (ctx) => {
    const { host } = ctx;
    await call(host, 'set_kv_setting', { key: 'onboarding_completed', value: new Date().toISOString() });
    seed(host);
    await call(host, 'add_focus_rule', { pattern: 'e2e-game', matchType: 'process', isWhitelist: false });
    await call(host, 'add_focus_rule', { pattern: 'video.example', matchType: 'domain', isWhitelist: false });
    const stamp = new Date().toISOString();
    await call(host, 'create_goal', {
      goal: {
        goalId: GOAL_ID, goalType: 'daily_focus', name: 'Deep work', targetValue: 7200,
        targetUnit: 'seconds', categoryId: null, isLimit: false, enabled: true, createdAt: stamp, updatedAt: stamp,
      },
    });
    ctx.page = await openPage(ctx.browser, host);
    const page = ctx.page;
    // The distraction toast goes after 3.2 s and the summary after 6 s: they
    // wait while shown, so that a busy machine reads and photographs them too.
    await page.addInitScript(holdWhileShown, ['focus-distraction-toast', 'focus-summary']);
    await page.reload();
    await page.setViewportSize({ width: 1600, height: 1000 });
    await signIn(page);
    await page.getByTestId('nav-focus').click();
    await page.getByTestId('view-focus').waitFor();
    await eventually(async () => (await page.getByTestId('focus-recent-item').count()) === 3, 'three recent sessions');
    await readUntil(() => page.getByTestId('focus-trend-total').textContent(), (total) => total === '1h 25m', 'week total');
    await readUntil(() => page.getByTestId('focus-recent-item').allTextContents(),
      (recent) => recent[0].includes('25 min') && recent[1].includes('10 min (gave up)'), 'recent sessions');
    await readUntil(() => page.getByTestId('focus-rule-pill').evaluateAll((els) => els.map((e) => e.title).sort()),
      (titles) => JSON.stringify(titles) === JSON.stringify(['Space Game (e2e-game)', 'video.example']), 'pill titles');
    expect((await page.getByTestId('focus-rule-pill').allTextContents()).some((t) => t.endsWith('Space Game')), 'pill named after the app');
    await eventually(async () => (await page.getByTestId('focus-goal-value').textContent()) === '45m / 2h 0m', 'goal progress');
    await shot(page, 'page');
    await page.getByTestId('toggle-theme').click();
    await page.mouse.move(800, 900);
    await settled(page);
    await shot(page, 'page-light');
    await page.getByTestId('toggle-theme').click();
    expect(page.errors.length === 0, page.errors.join('\n'));
  }],

  ['the settings tab keeps presets, strictness and both rule lists', async ({ page, host }) => {
    await page.getByTestId('focus-open-settings').click();
    await page.getByTestId('settings-tab-focus').waitFor();
    await page.getByTestId('preset-input').fill('45');
    await page.getByTestId('preset-add').click();
    await page.getByTestId('preset-45').waitFor();
    await readUntil(() => page.evaluate(() => localStorage.getItem('dayweaver.focus.presets')), (v) => v === '[25,45,50,90]', 'presets stored');

    await eventually(() => page.getByTestId('strictness-overlay').isEnabled(), 'strictness loaded');
    await page.getByTestId('strictness-overlay').click();
    await eventually(async () => (await call(host, 'get_settings')).focusStrictness === 'overlay', 'strictness stored');

    // From recent use: the game is blocked already, so the allow list may still take it.
    await page.getByTestId('focus-rules-add-allow').click();
    await page.getByTestId('suggestion-process:nvim').waitFor();
    await shot(page, 'picker');
    expect((await page.getByTestId('suggestion-process:e2e-game').count()) === 1, 'a blocked app can be allowed');
    await page.getByTestId('suggestion-process:nvim').locator('input').check();
    await page.getByTestId('picker-add').click();
    await page.getByTestId('focus-rule-picker').waitFor({ state: 'detached' });

    await page.getByTestId('focus-rules-add-block').click();
    // Only once the suggestions have come does the game's absence say anything.
    await page.getByTestId('suggestion-process:nvim').waitFor();
    expect((await page.getByTestId('suggestion-process:e2e-game').count()) === 0, 'a blocked app is not suggested again');
    await page.getByTestId('picker-tab-manual').click();
    await page.getByTestId('picker-type-domain').click();
    await page.getByTestId('picker-manual-input').fill(' HTTPS://www.News.Example/today?x=1 ');
    await page.getByTestId('picker-manual-input').press('Enter');
    await page.getByTestId('focus-rule-picker').waitFor({ state: 'detached' });

    const [block] = await readUntil(() => call(host, 'get_focus_rules'), ([block, allow]) =>
      block.some((r) => r.pattern === 'news.example' && r.matchType === 'domain') &&
      allow.length === 1 && allow[0].pattern === 'nvim' && allow[0].matchType === 'process', 'rules stored');
    await eventually(async () => (await page.getByTestId('focus-rules-allow').textContent()).includes('Neovim (nvim)'), 'allow row named');
    await shot(page, 'settings');

    const video = block.find((r) => r.pattern === 'video.example');
    await page.getByTestId(`focus-rule-${video.ruleId}`).getByTestId('focus-rule-delete').click();
    await eventually(async () => !(await call(host, 'get_focus_rules'))[0].some((r) => r.pattern === 'video.example'), 'rule removed');
    await page.getByTestId(`focus-rule-${video.ruleId}`).waitFor({ state: 'detached' });
    expect(page.errors.length === 0, page.errors.join('\n'));
  }],

  ['a session counts distractions, intercepts over any view and ends as given up', async ({ page, host }) => {
    await page.getByTestId('nav-focus').click();
    await page.getByTestId('focus-preset-45').click();
    await page.getByTestId('focus-start').click();
    await page.getByTestId('focus-progress').waitFor();
    const session = await readUntil(() => call(host, 'get_active_focus_session'), (s) => s?.targetSec === 2700, 'active session');

    // The tracker's two events, as the shell delivers them (the test host runs no tracker loop).
    const emit = (event, payload) => page.evaluate(([e, p]) => window.__dwTestEmit(e, p), [event, payload]);
    dbExec(host, `INSERT INTO focus_interruptions (id, session_id, app_id, app_display_name, interrupted_at)
      VALUES ('i1', '${session.id}', 'e2e-game', 'Space Game', '${ts(Date.now())}')`);
    await emit('distraction_detected', 'Space Game');
    await readUntil(() => page.getByTestId('focus-distraction-toast').textContent(), (t) => t.includes('Switched to Space Game'), 'toast');
    await settled(page);
    await shot(page, 'session');
    await emit('distraction_intercept', 'Space Game');
    const overlay = page.getByTestId('intercept-overlay');
    await overlay.waitFor();
    await readUntil(() => page.getByTestId('intercept-body').textContent(), (t) => t.includes('Space Game'), 'overlay names the app');
    await readUntil(() => page.getByTestId('intercept-remaining').textContent(), (t) => /^\d+:\d\d left$/.test(t), 'time left shown');
    expect(await page.getByTestId('intercept-break').isDisabled(), 'break held back');
    await shot(page, 'intercept');
    await page.getByTestId('intercept-return').click();
    await overlay.waitFor({ state: 'detached' });
    await readUntil(() => page.getByTestId('focus-detected-count').textContent(), (n) => n === '1', 'detected counted');
    await readUntil(() => page.getByTestId('focus-intercept-count').textContent(), (n) => n === '1', 'intercept counted');

    await page.getByTestId('nav-settings').click();
    await page.getByTestId('view-settings').waitFor();
    await emit('distraction_intercept', 'Video Player');
    await overlay.waitFor();
    await eventually(() => page.getByTestId('intercept-break').isEnabled(), 'break offered after five seconds');
    expect((await page.getByTestId('intercept-break').textContent()) === 'Give me 5 minutes', 'break label');
    await page.getByTestId('intercept-return').click();
    await overlay.waitFor({ state: 'detached' });

    // The session began 20 min 31 s ago, as the page finds it when it comes
    // back: given up within the next 59 s, it lasted 21 minutes to the
    // nearest (20 rounded down, for the next 29 s).
    dbExec(host, `UPDATE focus_sessions SET started_at = '${ts(Date.now() - (20 * 60 + 31) * 1000)}' WHERE id = '${session.id}'`);
    await page.getByTestId('nav-focus').click();
    await readUntil(() => page.getByTestId('focus-progress').textContent(), (t) => t === '21 of 45 min', 'the page adopts the earlier start');
    await page.getByTestId('focus-cancel').click();
    await page.getByTestId('focus-confirm-cancel').click();
    await page.getByTestId('focus-summary').waitFor();
    await readUntil(() => page.getByTestId('focus-summary-line').textContent(), (text) => text === '21 min · 1 distraction', 'summary');
    await readUntil(() => call(host, 'get_active_focus_session'), (s) => s === null, 'no session left running');
    await readUntil(() => dbRows(host, `SELECT status FROM focus_sessions WHERE id = '${session.id}'`), (rows) => rows[0]?.status === 'cancelled',
      'stored as given up');
    await eventually(async () => (await page.getByTestId('focus-recent-item').count()) === 3 &&
      (await page.getByTestId('focus-recent-item').first().textContent()).includes('(gave up)'), 'history reloaded');
    expect(page.errors.length === 0, page.errors.join('\n'));
  }],

  ['a session whose target passed while the page was away completes at once, its minutes capped at the target', async ({ page, host }) => {
    await page.getByTestId('nav-dashboard').click();
    await page.getByTestId('view-dashboard').waitFor();
    // 1 min 40 s asked for, begun 10 minutes ago: 2 min to the nearest (1 rounded down, 10 without the cap).
    dbExec(host, `INSERT INTO focus_sessions (id, started_at, target_sec, status) VALUES ('past-target', '${ts(Date.now() - 10 * MIN)}', 100, 'active')`);
    await page.getByTestId('nav-focus').click();
    await readUntil(() => page.getByTestId('focus-summary-line').textContent(), (text) => text === '2 min · 0 distractions', 'summary');
    await readUntil(() => dbRows(host, "SELECT status FROM focus_sessions WHERE id = 'past-target'"), (rows) => rows[0]?.status === 'completed',
      'stored as completed');
    expect(page.errors.length === 0, page.errors.join('\n'));
  }],

  ['the week draws each day in proportion, and its cards stay whole in a small window in either language', async ({ page, host }) => {
    // A busy week: 58 sessions of 25 minutes on the six days before today, none today.
    const perDay = [8, 9, 10, 10, 11, 10];
    const minutes = [...perDay.map((n) => n * 25), 0];
    const now = new Date();
    const rows = perDay.flatMap((n, d) => Array.from({ length: n }, (_, i) => {
      const start = new Date(now.getFullYear(), now.getMonth(), now.getDate() - 6 + d, 8, i * 30).getTime();
      return `('w${d}-${i}', '${ts(start)}', 1500, 'completed', '${ts(start + 25 * MIN)}')`;
    }));
    dbExec(host, `DELETE FROM focus_interruptions; DELETE FROM focus_sessions;
      INSERT INTO focus_sessions (id, started_at, target_sec, status, ended_at) VALUES ${rows.join(', ')};`);
    // Without a goal, so that the goal card shows its empty line.
    await call(host, 'delete_goal', { goalId: GOAL_ID });
    await page.getByTestId('nav-dashboard').click();
    await page.getByTestId('view-dashboard').waitFor();
    await page.getByTestId('nav-focus').click();
    await readUntil(() => page.getByTestId('focus-trend-total').textContent(), (total) => total === '24h 10m', 'the week counted');
    await page.getByTestId('focus-goal-none').waitFor();

    const largest = Math.max(...minutes);
    const want = (full) => minutes.map((m) => Math.max(0.04, m / largest) * full);
    const checkBars = (where) => readUntil(
      () => page.getByTestId('focus-trend-bar').evaluateAll((els) => els.map((e) => Math.round(e.getBoundingClientRect().height * 10) / 10)),
      (heights) => heights.length === 7 && want(Math.max(...heights)).every((h, i) => Math.abs(heights[i] - h) <= 1),
      `${where}: bar heights (px) in proportion to ${minutes} min`);
    await checkBars('wide window');

    await page.setViewportSize({ width: 1024, height: 600 });
    for (const [lang, title] of [['en-US', 'Last 7 days'], ['zh-CN', '本周趋势']]) {
      if ((await page.evaluate(() => document.documentElement.lang)) !== lang) await page.getByTestId('toggle-language').click();
      await readUntil(() => page.locator('[data-testid=focus-trend] h3').textContent(), (t) => t === title, `${lang} texts`);
      await checkBars(`${lang} at 1024×600`);
      const singleLine = ['[data-testid=focus-trend] h3', '[data-testid=focus-trend-total]', '[data-testid=focus-trend-day]', '[data-testid=focus-goal-none]'];
      await readUntil(async () => ({
        outside: [...(await page.getByTestId('focus-trend').evaluate(outsideCard)), ...(await page.getByTestId('focus-goal').evaluate(outsideCard))],
        wrapped: await page.locator(singleLine.join(', ')).evaluateAll(wrappedTexts),
      }), (seen) => seen.outside.length === 0 && seen.wrapped.length === 0, `${lang} at 1024×600: the cards whole, their labels on one line`);
      await shot(page, `week-${lang}`);
    }
    expect(page.errors.length === 0, page.errors.join('\n'));
  }],
  ['the ring shows at most a second more than the exact time left, in a session begun here and in one the page finds under way', async ({ page, host }) => {
    // Two minutes: the arc moves in two steps a second. The gap between arc and clock settles
    // within a few seconds; fifteen show it.
    const SPAN_MS = 15_000;
    await page.getByTestId('nav-focus').click();
    await page.evaluate(() => {
      localStorage.setItem('dayweaver.focus.presets', '[2]');
      window.dispatchEvent(new Event('focus-presets-changed'));
    });
    const cases = [
      ['begun here', async () => {
        await page.getByTestId('focus-preset-2').click();
        await page.getByTestId('focus-start').click();
      }],
      // Found 20.5 s in: the countdown's ticks fall anywhere within the session's seconds.
      ['found under way', async () => {
        await page.getByTestId('nav-dashboard').click();
        await page.getByTestId('view-dashboard').waitFor();
        dbExec(host, `INSERT INTO focus_sessions (id, started_at, target_sec, status) VALUES ('ring', '${ts(Date.now() - 20_500)}', 120, 'active')`);
        await page.getByTestId('nav-focus').click();
      }],
    ];
    for (const [name, begin] of cases) {
      await begin();
      await page.getByTestId('focus-progress').waitFor();
      const session = await readUntil(() => call(host, 'get_active_focus_session'), (s) => s?.targetSec === 120, `${name}: the session`);
      const lags = await ringLags(page, Date.parse(session.startedAt), 120, SPAN_MS);
      const at = (q) => lags[Math.min(lags.length - 1, Math.floor(q * lags.length))];
      console.log(`       ring, ${name}: shown minus exact, median ${at(0.5).toFixed(2)} s, 95th percentile ${at(0.95).toFixed(2)} s, `
        + `max ${at(1).toFixed(2)} s, min ${at(0).toFixed(2)} s, ${lags.length} samples`);
      // Never ahead of the clock; behind by less than the second it takes to glide to each value.
      expect(at(0) >= -0.05, `${name}: the arc ran ${(-at(0)).toFixed(2)} s ahead of the clock`);
      expect(at(0.5) <= 1 && at(0.95) <= 1.4, `${name}: the arc falls behind the clock: median ${at(0.5).toFixed(2)} s, `
        + `95th percentile ${at(0.95).toFixed(2)} s`);
      await page.getByTestId('focus-cancel').click();
      await page.getByTestId('focus-confirm-cancel').click();
      await page.getByTestId('focus-summary-done').click();
      await page.getByTestId('focus-start').waitFor();
    }
    expect(page.errors.length === 0, page.errors.join('\n'));
  }],
];
