import { readdirSync } from 'node:fs';
import path from 'node:path';
import { runSpec } from './harness.mjs';

const dir = path.dirname(new URL(import.meta.url).pathname);
const only = process.argv.slice(2);
let passed = 0;
let failed = 0;
for (const file of readdirSync(dir).filter((f) => f.endsWith('.e2e.mjs')).sort()) {
  const name = file.replace('.e2e.mjs', '');
  if (only.length && !only.includes(name)) continue;
  const { tests } = await import(path.join(dir, file));
  try {
    const [p, f] = await runSpec(name, tests);
    passed += p;
    failed += f;
  } catch (e) {
    console.log(`${name}: could not run: ${e.stack ?? e}`);
    failed += tests.length;
  }
}
console.log(`e2e: ${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
