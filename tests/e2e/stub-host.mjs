// Stand-in for the native test host while it is not built: serves frontend/dist
// and answers the front end's commands from memory over the same loopback
// contract (POST /invoke with a bearer token). Only the commands that the shell,
// onboarding and settings tabs call are known; anything else is refused.
import http from 'node:http';
import { randomBytes } from 'node:crypto';
import { readFile } from 'node:fs/promises';
import path from 'node:path';

const dist = path.resolve(process.argv[2] ?? 'frontend/dist');
const token = randomBytes(16).toString('hex');

const categories = [
  ['cat_dev', '开发', '#22C55E', 0.95], ['cat_design', '设计', '#F24E1E', 0.85], ['cat_comm', '沟通', '#4A154B', 0.5],
  ['cat_browse', '浏览', '#4285F4', 0.6], ['cat_docs', '文档', '#FF6D01', 0.7], ['cat_media', '娱乐', '#EF4444', -0.5],
  ['cat_other', '其他', '#666666', 0.0],
].map(([categoryId, name, color, scoreDefault]) => ({ categoryId, name, color, scoreDefault, icon: null, description: null, isCustom: false, sortOrder: 0 }));
const apps = [
  { appId: 'code.exe', processName: 'code.exe', displayName: 'Code', iconPath: null, totalTimeSec: 3600 },
  { appId: 'slack.exe', processName: 'slack.exe', displayName: 'Slack', iconPath: null, totalTimeSec: 1200 },
];
const pins = new Map();
const rules = [
  { ruleId: 'rule_vscode', matchType: 'process', pattern: 'Code', categoryId: 'cat_dev', productivityScore: 0.95, enabled: true },
  { ruleId: 'rule_slack', matchType: 'process', pattern: 'Slack', categoryId: 'cat_comm', productivityScore: 0.5, enabled: true },
];
const kv = new Map();
let settings = {
  recordWindowTitle: true, recordUrl: true, blacklistedApps: [], blacklistedDomains: [], idleThresholdSeconds: 180,
  sampleIntervalMs: 2000, autoStart: true, showTrayIcon: true, focusStrictness: 'minimize_other',
};
let autostart = false;
const fk = () => { throw 'FOREIGN KEY constraint failed'; };
const hasCategory = (id) => id === '' || categories.some((c) => c.categoryId === id);

const commands = {
  get_kv_setting: ({ key }) => kv.get(key) ?? null,
  set_kv_setting: ({ key, value }) => { kv.set(key, value); return null; },
  refresh_missing_icons: () => 0,
  check_streak_break: () => null,
  set_tray_labels: () => null,
  log_frontend: ({ scope, message }) => { if (!scope || !message) throw 'log_message_invalid'; return null; },
  check_permissions: () => ({ accessibility: true, screen_recording: true, auto_start: autostart, platform: 'linux', message: null }),
  request_accessibility_permission: () => true,
  open_permission_settings: () => true,
  open_notification_settings: () => true,
  is_autostart_enabled: () => autostart,
  enable_autostart: () => { autostart = true; return null; },
  disable_autostart: () => { autostart = false; return null; },
  get_settings: () => settings,
  update_settings: ({ settings: s }) => { settings = s; return null; },
  get_categories: () => categories,
  get_detected_apps: () => apps.map((a) => ({ ...a, categoryId: pins.get(a.appId) ?? 'other', lastUsed: null })),
  set_app_category: ({ appId, categoryId }) => { if (!hasCategory(categoryId)) fk(); pins.set(appId, categoryId); return null; },
  add_category: ({ category }) => {
    if (categories.some((c) => c.categoryId === category.categoryId)) throw '添加分类失败: UNIQUE constraint failed';
    categories.push({ icon: null, description: null, isCustom: false, sortOrder: 0, ...category });
    return null;
  },
  delete_category: ({ categoryId }) => {
    if ([...pins.values()].includes(categoryId) || rules.some((r) => r.categoryId === categoryId)) fk();
    categories.splice(categories.findIndex((c) => c.categoryId === categoryId), 1);
    return null;
  },
  get_all_rules: () => rules,
  add_rule: ({ rule }) => { if (!hasCategory(rule.categoryId)) fk(); rules.push(rule); return null; },
  update_rule: ({ rule }) => {
    if (!hasCategory(rule.categoryId)) fk();
    rules[rules.findIndex((r) => r.ruleId === rule.ruleId)] = rule;
    return null;
  },
  delete_rule: ({ ruleId }) => { rules.splice(rules.findIndex((r) => r.ruleId === ruleId), 1); return null; },
  'plugin:app|version': () => '0.1.0',
  'plugin:notification|is_permission_granted': () => true,
  'plugin:notification|request_permission': () => 'granted',
  'plugin:updater|check': () => null,
  'plugin:shell|open': () => null,
};

const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.png': 'image/png', '.svg': 'image/svg+xml' };

const server = http.createServer(async (req, res) => {
  const url = new URL(req.url, 'http://127.0.0.1');
  if (req.method === 'POST' && url.pathname === '/invoke') {
    if (req.headers.authorization !== `Bearer ${token}`) {
      res.writeHead(401).end();
      return;
    }
    let body = '';
    for await (const chunk of req) body += chunk;
    let answer;
    try {
      const { cmd, args } = JSON.parse(body);
      const fn = commands[cmd];
      if (!fn) throw `Command ${cmd} not found`;
      answer = { ok: true, result: fn(args ?? {}) ?? null };
    } catch (e) {
      answer = { ok: false, error: typeof e === 'string' ? e : String(e) };
    }
    res.writeHead(200, { 'Content-Type': 'application/json' }).end(JSON.stringify(answer));
    return;
  }
  const file = path.join(dist, url.pathname === '/' ? 'index.html' : path.normalize(url.pathname));
  if (!file.startsWith(dist)) {
    res.writeHead(404).end();
    return;
  }
  try {
    const data = await readFile(file);
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] ?? 'application/octet-stream' }).end(data);
  } catch {
    res.writeHead(404).end();
  }
});

server.listen(0, '127.0.0.1', () => {
  const { port } = server.address();
  console.log(`url=http://127.0.0.1:${port}/ token=${token}`);
});
