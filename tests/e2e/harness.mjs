// A small test runner over playwright-core: each spec file gets a fresh test
// host (fresh temporary database) and a fresh browser page; tests inside a
// file run in order and share that host.
//
// What the runner expects of a test host (the native one, or stub-host.mjs
// while the native one is not built):
//   - started as `HOST --db PATH --assets DIR`, it listens on 127.0.0.1 only
//     and prints its address and a random token on stdout, for example
//     "url=http://127.0.0.1:41234/ token=9f2c...";
//   - it serves the front end's files at that address;
//   - POST /invoke with {"cmd", "args"} and "Authorization: Bearer TOKEN"
//     answers {"ok": true, "result"} or {"ok": false, "error"}; a request
//     without the token is refused.
// The page learns the endpoint and token from window.__DAYWEAVER_TEST_HOST__,
// which only this runner defines.
import { spawn, execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';

export const ROOT = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
const require = createRequire(path.join(ROOT, 'frontend/package.json'));
const { chromium } = require('playwright-core');

export const ARTIFACTS = path.join(ROOT, 'artifacts');
mkdirSync(ARTIFACTS, { recursive: true });

const NATIVE_HOSTS = [process.env.DW_TEST_HOST, path.join(ROOT, 'build/tests/e2e/host/dayweaver-test-host'), path.join(ROOT, 'build/dayweaver-test-host')].filter(Boolean);

export const CHROMIUM_FLAGS = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--disable-dev-shm-usage'];

/** Starts a test host and resolves with {url, token, db, stop}. */
export async function startHost() {
  const native = NATIVE_HOSTS.find((p) => existsSync(p));
  const dir = mkdtempSync(path.join(tmpdir(), 'dw-e2e-'));
  const db = path.join(dir, 'dayweaver.db');
  const child = native
    ? spawn(native, ['--db', db, '--assets', path.join(ROOT, 'frontend/dist')], { stdio: ['ignore', 'pipe', 'inherit'] })
    : spawn(process.execPath, [path.join(ROOT, 'tests/e2e/stub-host.mjs'), path.join(ROOT, 'frontend/dist')], { stdio: ['ignore', 'pipe', 'inherit'] });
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
  });
  return {
    ...info,
    kind: native ? 'native' : 'stub',
    db: native && existsSync(db) ? db : null,
    stop: () => child.kill('SIGTERM'),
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

/** Rows of a query on the host's database file, or null when the host keeps none on disk. */
export function dbRows(host, sql) {
  if (!host.db) return null;
  const out = execFileSync('sqlite3', ['-json', host.db, sql], { encoding: 'utf8' });
  return out.trim() ? JSON.parse(out) : [];
}

export async function openPage(browser, host) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: 'en-US' });
  await context.addInitScript(({ endpoint, token }) => {
    window.__DAYWEAVER_TEST_HOST__ = { endpoint, token };
    // Records the order in which the start-gate screens appear.
    window.__gates = [];
    const gates = ['loading-screen', 'onboarding', 'login-page', 'app-frame'];
    new MutationObserver(() => {
      for (const g of gates) {
        if (document.querySelector(`[data-testid=${g}]`) && window.__gates[window.__gates.length - 1] !== g) window.__gates.push(g);
      }
    }).observe(document, { childList: true, subtree: true });
  }, { endpoint: new URL('invoke', host.url).href, token: host.token });
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(String(e)));
  await page.goto(host.url);
  return page;
}

export function expect(cond, message) {
  if (!cond) throw new Error(message);
}

export async function eventually(fn, message, timeout = 5000) {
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

/** Runs the tests of one spec file; returns [passed, failed]. */
export async function runSpec(name, tests) {
  const host = await startHost();
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: CHROMIUM_FLAGS });
  let passed = 0;
  let failed = 0;
  const ctx = { host, browser, page: null };
  try {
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
    await browser.close();
    host.stop();
  }
  console.log(`${name}: host ${host.kind}, ${passed} passed, ${failed} failed`);
  return [passed, failed];
}

export async function signIn(page) {
  await page.getByTestId('login-page').waitFor();
  await page.locator('input[name=email]').fill('tester@example.com');
  await page.locator('button[type=submit]').click();
  await page.getByTestId('app-frame').waitFor();
}
