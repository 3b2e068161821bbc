// Runs the test files (all, or those named), several at once: each in a
// process of its own with its own host, service and browser. A file's output
// is printed whole when it ends; the last line sums them up.
// E2E_JOBS sets how many run at once (default: half the processors, at
// least two).
import { spawn } from 'node:child_process';
import { readdirSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { cleanUp, runSpec } from './harness.mjs';

const dir = path.dirname(new URL(import.meta.url).pathname);
const args = process.argv.slice(2);

if (args[0] === '--spec') {
  // One test file, in this process. Stopped from outside, it still removes
  // what its run made.
  for (const signal of ['SIGINT', 'SIGTERM']) process.once(signal, () => cleanUp().finally(() => process.exit(1)));
  const name = args[1];
  const { tests } = await import(path.join(dir, `${name}.e2e.mjs`));
  let failed;
  try {
    failed = (await runSpec(name, tests))[1];
  } catch (e) {
    console.log(`${name}: could not run: ${e.stack ?? e}`);
    console.log(`${name}: 0 passed, ${tests.length} failed`);
    failed = tests.length;
  }
  process.exit(failed === 0 ? 0 : 1);
}

// The files that take longest start first, so that the others fill the time beside them.
const FIRST = ['a11y', 'layout', 'layout-zh'];
const rank = (n) => (FIRST.includes(n) ? FIRST.indexOf(n) : FIRST.length);
const names = readdirSync(dir)
  .filter((f) => f.endsWith('.e2e.mjs'))
  .map((f) => f.replace('.e2e.mjs', ''))
  .filter((n) => !args.length || args.includes(n))
  .sort((x, y) => rank(x) - rank(y) || x.localeCompare(y));
const jobs = Math.max(1, Number(process.env.E2E_JOBS) || Math.max(2, Math.floor(os.availableParallelism() / 2)));

let passed = 0;
let failed = 0;
function runOne(name) {
  return new Promise((resolve) => {
    const started = Date.now();
    const child = spawn(process.execPath, [new URL(import.meta.url).pathname, '--spec', name], {
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    let out = '';
    child.stdout.on('data', (d) => (out += d));
    child.stderr.on('data', (d) => (out += d));
    child.on('close', (code) => {
      const counts = new RegExp(`^${name}: (\\d+) passed, (\\d+) failed`, 'm').exec(out);
      if (counts) {
        passed += Number(counts[1]);
        failed += Number(counts[2]);
      } else {
        failed += 1;
        out += `${name}: ended with ${code} before its count\n`;
      }
      if (code !== 0 && counts && counts[2] === '0') failed += 1;
      process.stdout.write(`${out}${name}: ${Math.round((Date.now() - started) / 1000)} s\n`);
      resolve();
    });
  });
}

const queue = [...names];
await Promise.all(
  Array.from({ length: Math.min(jobs, queue.length) }, async () => {
    while (queue.length) await runOne(queue.shift());
  }),
);
console.log(`e2e: ${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
