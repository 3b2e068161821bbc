// Synchronisation end to end: one machine signs in and uploads its data, a
// second, fresh machine signs in to the same account and gets it all back
// through the paged restore; then the data tab's backup, export and clearing.
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { call, dbExec, dbRows, eventually, expect, openPage, serviceSession, signIn, startHost, tempDir } from './harness.mjs';

const SEED = `
  INSERT INTO apps (app_id, process_name, display_name, exe_path) VALUES ('code', 'code', 'Code', '/usr/bin/code'), ('web', 'firefox', 'Firefox', NULL);
  INSERT INTO user_app_categories VALUES ('code', 'cat_dev', 'Editor', '2024-05-01T08:00:00+00:00', '2024-05-01T08:00:00+00:00');
  INSERT INTO rules (rule_id, match_type, pattern, category_id, productivity_score, enabled) VALUES ('r-notes', 'title', 'notes', NULL, 0.25, 1);
  INSERT INTO activity_events (id, ts_start, ts_end, app_id, window_title_hash, url_domain, page_title, input_active, idle) VALUES
    ('e1', '2024-05-01T08:00:00+00:00', '2024-05-01T09:00:00+00:00', 'code', 'h1', NULL, NULL, 1, 0),
    ('e2', '2024-05-01T09:00:00.5+00:00', '2024-05-01T09:30:00+00:00', 'web', NULL, 'example.com', 'Example', 1, 0),
    ('e3', '2024-05-02T08:00:00+00:00', '2024-05-02T08:10:00+00:00', 'code', NULL, NULL, NULL, 0, 1);
  INSERT INTO daily_agg VALUES ('2024-05-01', 5400, 0, 3600, 10.5, '["code"]', '2024-05-01T10:00:00+00:00');
  INSERT INTO heatmap_hourly VALUES ('2024-05-01', 8, 3600, 0, 0.8);
  INSERT INTO goals VALUES ('g1', 'daily_focus', 'Focus', 3600, 'seconds', NULL, 0, 1, '2024-05-01T07:00:00+00:00', '2024-05-01T07:30:00+00:00');
  INSERT INTO goal_progress VALUES ('g1_2024-05-01', 'g1', '2024-05-01', 3600, 3600, 1, '2024-05-01T09:00:00+00:00');
  INSERT INTO user_achievements VALUES ('first_day', '2024-05-01T09:00:00+00:00', 1, 1);
  INSERT INTO check_ins VALUES ('2024-05-01', 5400, 3600, 0.67, 1, 0, '2024-05-01T10:00:00+00:00', NULL, NULL, NULL, NULL),
    ('2024-05-02', 600, 0, 0, 1, 0, '2024-05-02T10:00:00+00:00', 'basic', 10, 1.0, 10);
  INSERT INTO streaks VALUES ('s1', '2024-05-01', NULL, 2, 1, '[7]');
  UPDATE protection_shields SET total = 1, updated_at = '2024-05-01T10:00:00+00:00';
  INSERT INTO user_level VALUES ('main', 130, 2, 70, '2024-05-02T10:00:00+00:00');
  INSERT INTO point_logs VALUES ('p1', 'check_in', 10, 'daily', '2024-05-02T10:00:00+00:00'),
    ('p2', 'share', 5, NULL, '2024-05-02T11:00:00+00:00');
  INSERT INTO shield_usage VALUES ('2024-04-30', '2024-05-01T10:00:00+00:00');
`;

// What must arrive on the second machine, table by table (times in the form
// the upload sends them; restored events carry no page title; a point log
// written without a description comes back with an empty one).
const COMPARED = [
  'SELECT app_id, process_name, display_name, exe_path FROM apps ORDER BY app_id',
  'SELECT app_id, category_id, custom_name FROM user_app_categories ORDER BY app_id',
  "SELECT rule_id, match_type, pattern, category_id, productivity_score, enabled FROM rules WHERE rule_id = 'r-notes'",
  'SELECT id, app_id, window_title_hash, url_domain, input_active, idle FROM activity_events ORDER BY id',
  'SELECT * FROM daily_agg ORDER BY date',
  'SELECT * FROM heatmap_hourly ORDER BY date, hour',
  'SELECT goal_id, goal_type, name, target_value, target_unit, category_id, is_limit, enabled FROM goals ORDER BY goal_id',
  'SELECT id, goal_id, date, current_value, target_value, completed FROM goal_progress ORDER BY id',
  "SELECT achievement_id, progress, notified FROM user_achievements WHERE achievement_id = 'first_day'",
  'SELECT date, active_sec, focus_sec, efficiency, is_valid, is_makeup, tier, base_points, bonus_multiplier, total_points FROM check_ins ORDER BY date',
  'SELECT streak_id, start_date, end_date, length, is_current, rewards_claimed FROM streaks ORDER BY streak_id',
  "SELECT id, total, max_hold FROM protection_shields WHERE id = 'main'",
  'SELECT id, total_points, current_level, points_to_next FROM user_level',
  "SELECT log_id, source, points, IFNULL(description, '') AS description FROM point_logs ORDER BY log_id",
  'SELECT * FROM shield_usage ORDER BY date',
];

// The save dialog of the desktop shell, answered by the test: every save goes
// to a file in a temporary folder, and a text write is done here.
async function answerSaveDialogs(page, dir) {
  const saved = [];
  await page.route('**/invoke', async (route) => {
    const body = JSON.parse(route.request().postData() ?? '{}');
    if (body.cmd === 'plugin:dialog|save') {
      const file = path.join(dir, body.args.options.defaultPath);
      saved.push({ file, options: body.args.options });
      return route.fulfill({ json: { ok: true, result: file } });
    }
    if (body.cmd === 'plugin:fs|write_text_file') {
      writeFileSync(body.args.path, body.args.contents);
      return route.fulfill({ json: { ok: true, result: null } });
    }
    return route.continue();
  });
  return saved;
}

export const tests = [
  ['the first machine uploads its data at sign-in', async (ctx) => {
    await call(ctx.host, 'set_kv_setting', { key: 'onboarding_completed', value: new Date().toISOString() });
    dbExec(ctx.host, SEED);
    ctx.page = await openPage(ctx.browser, ctx.host);
    await signIn(ctx.page);
    const get = await serviceSession(ctx.service);
    await eventually(async () => (await get('/api/sync')).stats.totalEvents === 3, 'the service holds the three events');
    const devices = (await get('/api/sync/devices')).devices;
    expect(devices.length === 1 && devices[0].deviceId.startsWith('desktop-'), `one device: ${JSON.stringify(devices)}`);
    const events = (await get(`/api/sync/data?type=events&deviceId=${devices[0].deviceId}`)).records;
    expect(events.map((e) => e.id).join() === 'e1,e2,e3', 'the device uploaded its events');
    expect((await ctx.page.getByTestId('sync-retry').count()) === 0, 'no failure is shown');
  }],

  ['a fresh machine restores the account and has the same rows', async (ctx) => {
    const second = await startHost('sync-second');
    try {
      await call(second, 'set_kv_setting', { key: 'onboarding_completed', value: new Date().toISOString() });
      const page = await openPage(ctx.browser, second);
      await signIn(page);
      await eventually(() => dbRows(second, 'SELECT COUNT(*) AS n FROM activity_events')[0].n === 3, 'the events arrive');
      await eventually(
        () => dbRows(second, 'SELECT COUNT(*) AS n FROM shield_usage')[0].n === 1,
        'the last table of the page arrives',
        15000,
      );
      const differences = [];
      for (const sql of COMPARED) {
        const a = JSON.stringify(dbRows(ctx.host, sql));
        const b = JSON.stringify(dbRows(second, sql));
        if (a !== b) differences.push(`${sql}\n  first:  ${a}\n  second: ${b}`);
      }
      expect(differences.length === 0, differences.join('\n'));
      expect(dbRows(second, "SELECT page_title FROM activity_events WHERE id = 'e2'")[0].page_title === null, 'no page title comes back');
      const logs = JSON.stringify(dbRows(second, 'SELECT log_id, description FROM point_logs ORDER BY log_id'));
      expect(logs === '[{"log_id":"p1","description":"daily"},{"log_id":"p2","description":""}]', `point logs: ${logs}`);
      // After the restore the second machine uploads too, without failing.
      const get = await serviceSession(ctx.service);
      await eventually(async () => (await get('/api/sync/devices')).devices.length === 2, 'both machines have uploaded');
      expect((await page.getByTestId('sync-retry').count()) === 0, 'no failure on the second machine');
      expect(page.errors.length === 0, `page errors: ${page.errors.join('; ')}`);
      await page.context().close();
    } finally {
      await second.stop();
    }
  }],

  ['the data tab backs up, exports and clears', async ({ page, host }) => {
    const dir = tempDir('dw-e2e-data-');
    const saved = await answerSaveDialogs(page, dir);
    await page.getByTestId('nav-settings').click();
    await page.getByTestId('settings-menu-data').click();
    await page.getByTestId('settings-tab-data').waitFor();
    await eventually(async () => (await page.getByTestId('database-counts').textContent()).includes('3 events'), 'the counts show');
    expect(await page.getByTestId('restore-card').isVisible(), 'the restore card shows while signed in');

    await page.getByTestId('backup-database').click();
    await page.getByTestId('file-message').waitFor();
    const backup = saved[0].file;
    expect(/dayweaver-backup-\d{4}-\d\d-\d\d\.db$/.test(backup), `backup name ${backup}`);
    expect(readFileSync(backup).subarray(0, 15).toString() === 'SQLite format 3', 'the backup is a database');

    await page.getByTestId('export-range').selectOption('all');
    await page.getByTestId('export-csv').click();
    await eventually(async () => (await page.getByTestId('file-message').textContent()).startsWith('成功导出到: '), 'the export message');
    const exported = saved[1].file;
    expect(/dayweaver-export-2020-01-01_\d{4}-\d\d-\d\d\.csv$/.test(exported), `export name ${exported}`);
    expect(existsSync(exported) && readFileSync(exported, 'utf8').includes('日期,应用名称'), 'the CSV was written');

    await page.getByTestId('clear-all').click();
    await page.getByTestId('clear-cancel').click();
    expect((await page.getByTestId('clear-confirm').count()) === 0, 'cancel closes the dialog');
    expect(dbRows(host, 'SELECT COUNT(*) AS n FROM activity_events')[0].n === 3, 'cancel clears nothing');
    await page.getByTestId('clear-all').click();
    await page.getByTestId('clear-confirm-button').click();
    await page.getByTestId('clear-message').waitFor();
    await eventually(async () => (await page.getByTestId('database-counts').textContent()).includes('0 events'), 'the new counts show');
    expect(dbRows(host, 'SELECT COUNT(*) AS n FROM activity_events')[0].n === 0, 'the events are gone');
    expect(page.errors.length === 0, `page errors: ${page.errors.join('; ')}`);
  }],

  ['a restart uploads from the kept cursor, a long history in bounded parts', async ({ page, host, service }) => {
    const deviceId = await page.evaluate(() => localStorage.getItem('dayweaver-device-id'));
    const get = await serviceSession(service);
    const device = async () => (await get('/api/sync/devices')).devices.find((d) => d.deviceId === deviceId);
    // Clearing all data (the test before) cleared the settings with the
    // cursor: a restart uploads once in full and keeps a new cursor.
    await call(host, 'set_kv_setting', { key: 'onboarding_completed', value: new Date().toISOString() });
    const uploadsAtClear = (await device()).syncCount;
    await page.reload();
    await page.getByTestId('app-frame').waitFor();
    await eventually(async () => (await device()).syncCount > uploadsAtClear, 'the restart uploads');
    await eventually(() => dbRows(host, "SELECT value FROM settings WHERE key = 'sync_upload_cursor'")[0]?.value, 'the cursor is kept');
    const uploadsBefore = (await device()).syncCount;
    const eventsBefore = (await get('/api/sync')).stats.totalEvents;
    // 60,000 events written after the last upload, with long page titles:
    // more than the 20 MB one upload body may carry.
    dbExec(host, `
      INSERT OR IGNORE INTO apps (app_id, process_name, display_name) VALUES ('code', 'code', 'Code');
      WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60000)
      INSERT INTO activity_events (id, ts_start, ts_end, app_id, window_title_hash, url_domain, page_title, idle)
      SELECT printf('long-%05d', i), strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', '+' || (i / 100) || ' seconds'),
             strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', '+' || (i / 100 + 1) || ' seconds'), 'code',
             printf('%064d', i), 'docs.example.com', printf('%0300d', i), 0 FROM n;`);
    const reads = [];
    const bodies = [];
    // Watched, not intercepted: an intercepted request would pass its body
    // through the test driver.
    page.on('request', (r) => {
      const where = new URL(r.url()).pathname;
      if (r.method() !== 'POST') return;
      if (where === '/invoke') {
        const body = JSON.parse(r.postData() ?? '{}');
        if (body.cmd === 'get_events_upload_part') reads.push(body.args);
      } else if (where === '/api/sync') {
        bodies.push(r.postDataBuffer()?.length ?? 0);
      }
    });
    // A restart of the front end: the session and the cursor come back.
    await page.reload();
    await page.getByTestId('app-frame').waitFor();
    await eventually(async () => (await get('/api/sync')).stats.totalEvents === eventsBefore + 60000, 'the service holds the new events', 120000);
    // Each body's events are written natively, a part after the last event of the one before.
    expect(reads[0]?.since, `the first part starts from the kept cursor: ${JSON.stringify(reads[0])}`);
    expect(reads.length >= 2 && reads.length === bodies.length && reads.slice(1).every((a) => a.afterId && a.since === reads[0].since),
      `parts: ${reads.length} for ${bodies.length} bodies`);
    // One upload in several bodies, counted once by the service.
    const uploads = (await device()).syncCount - uploadsBefore;
    expect(uploads === 1, `one upload: ${uploads}`);
    expect(bodies.length >= 2 && bodies.every((n) => n <= 20 * 1024 * 1024), `bounded bodies: ${bodies.join()}`);
    expect((await page.getByTestId('sync-retry').count()) === 0, 'no failure is shown');
  }],
];
