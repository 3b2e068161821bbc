// A small test runner over playwright-core: each test file gets a fresh test
// host (fresh temporary database) and a fresh browser page; tests inside a
// file run in order and share that host.
//
// What the runner expects of the test host (tests/e2e/host):
//   - started as `HOST --db PATH --assets DIR`, it listens on 127.0.0.1 only
//     and prints its address and a random token on stdout, for example
//     "url=http://127.0.0.1:41234/ token=9f2c...";
//   - it serves the front end's files at that address;
//   - POST /invoke with {"cmd", "args"} and "Authorization: Bearer TOKEN"
//     answers {"ok": true, "result"} or {"ok": false, "error"}; a request
//     without the token is refused.
// The page learns the endpoint and token from window.__DAYWEAVER_TEST_HOST__,
// which only this runner defines. Beside the host, each test file gets its own
// local web service (build/service/dayweaver-service) on a free port with a
// temporary data folder; the page is pointed at it through the same object,
// and the e-mail codes it prints are read back by `service.code`.
// The temporary folders of a file's hosts and services (and those its tests
// make with `tempDir`) are removed when the file ends, its processes stopped
// first.
import { spawn, execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, openSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';

export const ROOT = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
const require = createRequire(path.join(ROOT, 'frontend/package.json'));
const { chromium } = require('playwright-core');

export const ARTIFACTS = path.join(ROOT, 'artifacts');
mkdirSync(ARTIFACTS, { recursive: true });

const HOST = process.env.DW_TEST_HOST ?? path.join(ROOT, process.env.BUILD_DIR ?? 'build', 'tests/e2e/host/dayweaver-test-host');

export const CHROMIUM_FLAGS = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--disable-dev-shm-usage'];

const SERVICE = path.join(ROOT, 'build/service/dayweaver-service');

// How long a wait may take before it fails its test (ours and Playwright's).
const WAIT_MS = 60_000;
let currentService = null;

// What this file's run made: removed by `cleanUp`.
const madeFolders = [];
const stoppers = new Set();

/** A new folder in the temporary folder, removed when the test file ends. */
export function tempDir(prefix) {
  const dir = mkdtempSync(path.join(tmpdir(), prefix));
  madeFolders.push(dir);
  return dir;
}

// Follows a started process; its `stop()` resolves once it has ended (ended
// for good if SIGTERM has not done it within five seconds).
function track(child) {
  const ended = new Promise((resolve) => child.once('exit', () => resolve()));
  const stop = async () => {
    if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
    const timer = setTimeout(() => child.kill('SIGKILL'), 5000);
    await ended;
    clearTimeout(timer);
  };
  stoppers.add(stop);
  ended.then(() => stoppers.delete(stop));
  return stop;
}

/** Stops every host and service still running, then removes the temporary folders. */
export async function cleanUp() {
  await Promise.all([...stoppers].map((stop) => stop()));
  for (const dir of madeFolders.splice(0)) rmSync(dir, { recursive: true, force: true });
}

/** Starts the local web service and resolves with {url, code(email, purpose), stop}. */
export async function startService() {
  if (!existsSync(SERVICE)) throw new Error(`${SERVICE} is missing: build first`);
  const dir = tempDir('dw-e2e-service-');
  const child = spawn(SERVICE, ['--port', '0', '--data', dir], { stdio: ['ignore', 'pipe', 'inherit'] });
  const stop = track(child);
  let out = '';
  child.stdout.on('data', (d) => {
    out += d;
  });
  const url = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`the web service printed no address: ${out}`)), 15000);
    child.stdout.on('data', () => {
      const m = /listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(out);
      if (m) {
        clearTimeout(timer);
        resolve(m[1]);
      }
    });
    child.on('exit', (code) => reject(new Error(`the web service ended with ${code}: ${out}`)));
  }).catch(async (e) => {
    await stop();
    throw e;
  });
  return {
    url,
    /** The latest code the service printed for an address and purpose, or null. */
    code(email, purpose) {
      const escaped = email.toLowerCase().replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
      const re = new RegExp(`verification code for ${escaped} \\(${purpose}\\): (\\d{6})`, 'g');
      let last = null;
      for (const m of out.matchAll(re)) last = m[1];
      return last;
    },
    /** Ends the service; resolves once it has ended. */
    stop,
  };
}

/** Starts a test host (with `extra` arguments) and resolves with {url, token, db, stop}. */
export async function startHost(name = 'host', extra = []) {
  if (!existsSync(HOST)) throw new Error(`no test host at ${HOST}: build first`);
  const dir = tempDir('dw-e2e-');
  const db = path.join(dir, 'dayweaver.db');
  // The host's log goes to a file beside the screenshots.
  const log = openSync(path.join(ARTIFACTS, `e2e-${name}.log`), 'w');
  const child = spawn(HOST, ['--db', db, '--assets', path.join(ROOT, 'frontend/dist'), ...extra], { stdio: ['ignore', 'pipe', log] });
  const stop = track(child);
  const info = await new Promise((resolve, reject) => {
    let out = '';
    const timer = setTimeout(() => reject(new Error(`test host printed no address: ${out}`)), 15000);
    child.stdout.on('data', (d) => {
      out += d;
      const url = /(http:\/\/127\.0\.0\.1:\d+)\/?/.exec(out)?.[1];
      const token = /token[=: ]+"?([A-Za-z0-9_-]{16,})/i.exec(out)?.[1];
      if (url && token) {
        clearTimeout(timer);
        resolve({ url: `${url}/`, token });
      }
    });
    child.on('exit', (code) => reject(new Error(`test host ended with ${code}: ${out}`)));
  }).catch(async (e) => {
    await stop();
    throw e;
  });
  return {
    ...info,
    db,
    /** Whether the process is still running. */
    alive: () => child.exitCode === null && child.signalCode === null,
    /** Ends the host; resolves once it has ended. */
    stop,
  };
}

export async function call(host, cmd, args = {}) {
  const res = await fetch(new URL('invoke', host.url), {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${host.token}` },
    body: JSON.stringify({ cmd, args }),
  });
  const body = await res.json();
  if (!body.ok) throw new Error(String(body.error));
  return body.result;
}

// The host writes too (the page's own commands, the tracker): the shell waits
// for its turn instead of failing at the first busy moment.
const SHELL_WAIT = ['-cmd', '.timeout 10000'];

export function dbExec(host, sql) {
  execFileSync('sqlite3', [...SHELL_WAIT, host.db, sql]);
}

export function dbRows(host, sql) {
  const out = execFileSync('sqlite3', [...SHELL_WAIT, '-json', host.db, sql], { encoding: 'utf8' });
  return out.trim() ? JSON.parse(out) : [];
}

export async function openPage(browser, host) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: 'en-US' });
  // Playwright's own waits (a click, a locator's text) as long as ours: on a
  // busy machine an action can take many times its usual second.
  context.setDefaultTimeout(WAIT_MS);
  await context.addInitScript(({ endpoint, token, apiBaseUrl }) => {
    window.__DAYWEAVER_TEST_HOST__ = { endpoint, token, apiBaseUrl };
    // Records the order in which the start-gate screens appear.
    window.__gates = [];
    const gates = ['loading-screen', 'onboarding', 'login-page', 'app-frame'];
    new MutationObserver(() => {
      for (const g of gates) {
        if (document.querySelector(`[data-testid=${g}]`) && window.__gates[window.__gates.length - 1] !== g) window.__gates.push(g);
      }
    }).observe(document, { childList: true, subtree: true });
  }, { endpoint: new URL('invoke', host.url).href, token: host.token, apiBaseUrl: currentService?.url });
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(String(e)));
  // The commands sent and not yet answered, for `settled`.
  page.unanswered = new Set();
  const isCommand = (req) => req.method() === 'POST' && req.url().endsWith('/invoke');
  page.on('request', (req) => isCommand(req) && page.unanswered.add(req));
  for (const end of ['requestfinished', 'requestfailed']) page.on(end, (req) => page.unanswered.delete(req));
  await page.goto(host.url);
  return page;
}

export function expect(cond, message) {
  if (!cond) throw new Error(message);
}

// A wait gives up only after a while, so that a busy machine slows a test
// down without failing it; a wait that holds returns at once.
export async function eventually(fn, message, timeout = WAIT_MS) {
  const end = Date.now() + timeout;
  let last;
  while (Date.now() < end) {
    try {
      if (await fn()) return;
    } catch (e) {
      last = e;
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`${message}${last ? ` (${last.message})` : ''}`);
}

/** Reads until `ok` holds of what was read, and answers it; a failure names the last value read. */
export async function readUntil(read, ok, message, timeout = WAIT_MS) {
  let last;
  try {
    await eventually(async () => ok((last = await read())), message, timeout);
  } catch (e) {
    throw new Error(`${e.message}; last read: ${JSON.stringify(last)}`);
  }
  return last;
}

/**
 * Waits until the page shows what a screenshot of it should: loaded with its
 * fonts, every command it sent answered, no spinner in the view or a dialog,
 * its images decoded, its fades and slides at their end, and every box where
 * it was a frame earlier. It does not wait for the page to stop moving: a
 * running clock restarts a transition every second (the focus ring) and never
 * stops. An animation that starts where one has already run during the wait
 * (the same element and property) is such a restart and is not waited for; a
 * screenshot taken with `animations: 'disabled'` (`SHOT`) draws it at its end.
 * A page that does not get there fails the test, naming what it still waits for.
 */
export async function settled(page, timeout = WAIT_MS) {
  await page.evaluate(() => {
    const ids = new WeakMap();
    let next = 0;
    const key = (a) => {
      const target = a.effect?.target;
      if (!target) return null;
      if (!ids.has(target)) ids.set(target, ++next);
      return `${ids.get(target)} ${a.transitionProperty ?? a.animationName ?? a.id} ${a.effect.pseudoElement ?? ''}`;
    };
    const seen = new Set();
    const waiting = new Set();
    // The animations still to end: each that has started on its own.
    window.__dwSettling = () => {
      for (const a of document.getAnimations()) {
        if (waiting.has(a) || a.playState !== 'running' || !Number.isFinite(a.effect?.getComputedTiming().endTime)) continue;
        const k = key(a);
        if (k !== null && seen.has(k)) continue;
        if (k !== null) seen.add(k);
        waiting.add(a);
      }
      return [...waiting].filter((a) => a.playState === 'running').length;
    };
    window.__dwSettling();
  });
  await readUntil(async () => {
    if (page.unanswered.size > 0) return `${page.unanswered.size} commands unanswered`;
    return page.evaluate(async () => {
      if (document.readyState !== 'complete') return 'the page is loading';
      if (document.fonts.status !== 'loaded') return 'fonts loading';
      const spinning = [...document.querySelectorAll('main .animate-spin, [role=dialog] .animate-spin')].filter((el) => el.getClientRects().length > 0);
      if (spinning.length > 0) return `${spinning.length} spinners turning`;
      // Those in sight: an icon further down loads when it is scrolled to.
      const inSight = (r) => r.width > 0 && r.bottom > 0 && r.right > 0 && r.top < innerHeight && r.left < innerWidth;
      const images = [...document.images].filter((img) => inSight(img.getBoundingClientRect()));
      const loading = images.filter((img) => !img.complete).length;
      if (loading > 0) return `${loading} images loading`;
      // A broken image shows its fallback: decoded or not, it is drawn.
      await Promise.all(images.map((img) => img.decode().catch(() => {})));
      const ending = window.__dwSettling?.() ?? 0;
      if (ending > 0) return `${ending} animations still ending`;
      // An endless animation (a spinner, a pulse) may turn its element: its boxes are not compared.
      const endless = document.getAnimations()
        .filter((a) => a.playState === 'running' && !Number.isFinite(a.effect?.getComputedTiming().endTime))
        .map((a) => a.effect?.target).filter(Boolean);
      const boxes = () => [...document.body.querySelectorAll('*')]
        .filter((el) => !endless.some((t) => t.contains(el)))
        .map((el) => {
          const r = el.getBoundingClientRect();
          return `${r.x},${r.y},${r.width},${r.height}`;
        }).join(' ');
      const before = boxes();
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      return before === boxes() ? 'settled' : 'boxes moving';
    });
  }, (state) => state === 'settled', 'the page settles', timeout);
  await page.evaluate(() => delete window.__dwSettling);
}

/** Screenshot options after `settled`: the transitions a clock keeps restarting drawn at their end. */
export const SHOT = { animations: 'disabled' };

/**
 * Holds the page's own timers of a second or more that come due while one of
 * the overlays named (test ids) is on screen, until none is: an overlay that
 * closes itself after a few seconds waits for the test to read and press it,
 * however slow the machine. Shorter timers (fades) run as usual. An init
 * script: `page.addInitScript(holdWhileShown, ids)`, then a load of the page.
 */
export function holdWhileShown(ids) {
  const set = window.setTimeout.bind(window);
  const clear = window.clearTimeout.bind(window);
  const due = new Map();
  const shown = () => ids.some((id) => document.querySelector(`[data-testid="${id}"]`));
  window.setTimeout = (fn, ms, ...args) => {
    if (typeof fn !== 'function' || !(ms >= 1000)) return set(fn, ms, ...args);
    const id = set(() => (shown() ? due.set(id, () => fn(...args)) : fn(...args)), ms);
    return id;
  };
  window.clearTimeout = (id) => {
    due.delete(id);
    clear(id);
  };
  new MutationObserver(() => {
    if (due.size === 0 || shown()) return;
    const fns = [...due.values()];
    due.clear();
    for (const fn of fns) fn();
  }).observe(document, { childList: true, subtree: true });
}

/** Runs the tests of one file; returns [passed, failed]. */
export async function runSpec(name, tests) {
  let browser = null;
  let passed = 0;
  let failed = 0;
  try {
    const host = await startHost(name);
    const service = await startService();
    currentService = service;
    // The browser's own temporary files (its singleton socket, left behind
    // when it is killed) go to a folder of the file's.
    browser = await chromium.launch({
      executablePath: '/usr/bin/chromium',
      args: CHROMIUM_FLAGS,
      env: { ...process.env, TMPDIR: tempDir('dw-e2e-browser-') },
    });
    const ctx = { host, service, browser, page: null };
    for (const [title, fn] of tests) {
      try {
        await fn(ctx);
        passed++;
        console.log(`  ok   ${name} > ${title}`);
      } catch (e) {
        failed++;
        console.log(`  FAIL ${name} > ${title}\n       ${e.stack ?? e}`);
        if (ctx.page) await ctx.page.screenshot({ path: path.join(ARTIFACTS, `fail-${name}-${passed + failed}.png`) }).catch(() => {});
      }
    }
  } finally {
    await browser?.close().catch(() => {});
    currentService = null;
    await cleanUp();
  }
  console.log(`${name}: ${passed} passed, ${failed} failed`);
  return [passed, failed];
}

export const TEST_ACCOUNT = { email: 'tester@example.com', password: 'tester-password', name: 'Tester' };

/** Registers the shared test account on this file's service, once. */
async function ensureAccount(service) {
  if (service.accountReady) return;
  const post = (p, body) =>
    fetch(new URL(p, service.url), { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) });
  const { email, password, name } = TEST_ACCOUNT;
  const sent = await post('/api/verification/send', { email, type: 'register' });
  if (sent.status !== 409) {
    if (!sent.ok) throw new Error(`sending the code failed: ${await sent.text()}`);
    let code = null;
    await eventually(() => (code = service.code(email, 'register')), 'the service printed the code');
    const registered = await post('/api/desktop/auth/register', { email, password, name, verificationCode: code });
    if (!registered.ok) throw new Error(`registration failed: ${await registered.text()}`);
  }
  service.accountReady = true;
}

/** The test account's session on this file's service: a GET of a path, answered as JSON. */
export async function serviceSession(service) {
  const res = await fetch(new URL('/api/desktop/auth/login', service.url), {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ email: TEST_ACCOUNT.email, password: TEST_ACCOUNT.password }),
  });
  const token = (await res.json()).token;
  return (p) => fetch(new URL(p, service.url), { headers: { Authorization: `Bearer ${token}` } }).then((r) => r.json());
}

/** Signs the page in with the test account, unless its session is still on. */
export async function signIn(page) {
  await ensureAccount(currentService);
  await page.locator('[data-testid=login-page], [data-testid=app-frame]').first().waitFor();
  if ((await page.getByTestId('app-frame').count()) > 0) return;
  await page.locator('input[name=email]').fill(TEST_ACCOUNT.email);
  await page.locator('input[name=password]').fill(TEST_ACCOUNT.password);
  if (!(await page.getByTestId('agree-box').isChecked())) await page.getByTestId('agree-box').check();
  await page.getByTestId('login-submit').click();
  await page.getByTestId('app-frame').waitFor();
}

/**
 * Every command the page sends to the host, in order, as {cmd, args,
 * answered}; a load of the page is entered as {cmd: '#load'}.
 */
export function recordCommands(page) {
  const sent = [];
  const entries = new Map();
  page.on('framenavigated', (frame) => {
    if (frame === page.mainFrame()) sent.push({ cmd: '#load', args: {}, answered: true });
  });
  page.on('request', (req) => {
    if (req.method() !== 'POST' || !req.url().endsWith('/invoke')) return;
    try {
      const { cmd, args } = JSON.parse(req.postData() ?? '{}');
      const entry = { cmd, args: args ?? {}, answered: false };
      sent.push(entry);
      entries.set(req, entry);
    } catch {
      // not a command
    }
  });
  page.on('requestfinished', (req) => {
    const entry = entries.get(req);
    if (entry) entry.answered = true;
  });
  return sent;
}

/**
 * Answers chosen commands of `page` in place of the host, so that a test can
 * show states the host's real commands do not reach (a failed load, an update
 * on offer). `answer(cmd, args)` returns nothing to let the host answer, or
 * {error: text} for a failed call, or {result}. Resolves with a function that
 * stops answering.
 */
export async function answerCommands(page, host, answer) {
  const url = new URL('invoke', host.url).href;
  const handler = async (route) => {
    let body = {};
    try {
      body = JSON.parse(route.request().postData() ?? '{}');
    } catch {
      // not a command: the host answers it
    }
    const a = typeof body.cmd === 'string' ? answer(body.cmd, body.args ?? {}) : undefined;
    if (!a) return route.fallback();
    const reply = 'error' in a ? { ok: false, error: a.error } : { ok: true, result: a.result ?? null };
    return route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(reply) });
  };
  await page.route(url, handler);
  return () => page.unroute(url, handler);
}
