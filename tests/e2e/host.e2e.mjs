// The test host itself: the driver of this tier must not fall over, or take a
// port another host holds, whatever the commands do.
import { spawn } from 'node:child_process';
import { call, eventually, expect, readUntil, startHost } from './harness.mjs';

/**
 * Holds the write lock of a database from another process; resolves, once
 * the lock is held, with a function that releases it.
 */
async function holdWriteLock(db) {
  const shell = spawn('sqlite3', [db], { stdio: ['pipe', 'pipe', 'inherit'] });
  let out = '';
  shell.stdout.on('data', (d) => {
    out += d;
  });
  shell.stdin.write("BEGIN IMMEDIATE;\nSELECT 'held';\n");
  await eventually(() => out.includes('held'), 'the shell holds the lock');
  return () =>
    new Promise((resolve) => {
      shell.on('exit', resolve);
      shell.stdin.end('ROLLBACK;\n.quit\n');
    });
}

/** The host's answer to a read, asked again while the host gives up on it before it has answered. */
const readKept = (host) => readUntil(() => call(host, 'get_kv_setting', { key: 'k' }), () => true, 'the host answers a read');

export const tests = [
  ['a second host on a port in use is refused', async ({ host }) => {
    const port = new URL(host.url).port;
    let refused = null;
    const second = await startHost('host-second', ['--port', port]).catch((e) => {
      refused = e;
      return null;
    });
    await second?.stop();
    expect(refused !== null, `a second host listened on port ${port} too`);
    expect(/ended with 1/.test(refused.message), `the second host ended otherwise: ${refused.message}`);
    expect((await call(host, 'get_kv_setting', { key: 'k' })) === null, 'the first host still answers');
  }],

  ['a command that answers after the host gave up on it leaves the host running', async () => {
    const host = await startHost('host-late', ['--answer-wait-ms', '200']);
    try {
      await readKept(host); // the database exists before it is held
      const release = await holdWriteLock(host.db);
      let gaveUp = '';
      await call(host, 'set_kv_setting', { key: 'k', value: 'late' }).catch((e) => {
        gaveUp = e.message;
      });
      expect(gaveUp === 'command did not answer', `the host waited for the held database: ${gaveUp}`);
      // The write goes through once the lock is gone, and answers into the
      // reply the host no longer waits for; a host that still answers after
      // that has outlived the late answer.
      await release();
      await eventually(async () => (await call(host, 'get_kv_setting', { key: 'k' })) === 'late', 'the late write was kept');
      expect((await readKept(host)) === 'late' && host.alive(), 'the host ended when the late answer came');
    } finally {
      await host.stop();
    }
  }],
];
