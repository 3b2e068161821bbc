// Every view at the default window (1280×800) and the smallest one (1024×600),
// in English and in Chinese, over two months of realistic history: no text is
// cut at the default size, and at the smallest a cut text keeps at least half
// of itself and names itself whole on hover.
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { ARTIFACTS, call, dbExec, expect, openPage, readUntil, signIn } from './harness.mjs';

const DAYS = 60;
// Local wall time of a day some days back, as the tracker stores it.
function at(daysAgo, minuteOfDay) {
  const now = new Date();
  return new Date(now.getFullYear(), now.getMonth(), now.getDate() - daysAgo, 0, minuteOfDay).toISOString().replace('.000Z', '+00:00');
}
const sql = (text) => `'${String(text).replace(/'/g, "''")}'`;

// Applications as a Linux desktop names them, with the category each is filed
// under and its minutes on an ordinary day.
const APPS = [
  ['code', 'code', 'Visual Studio Code', 'cat_dev', 95],
  ['firefox-esr', 'firefox-esr', 'Firefox ESR', 'cat_browse', 60],
  ['gimp', 'gimp-2.10', 'GNU Image Manipulation Program', 'cat_design', 45],
  ['teams', 'teams-for-linux', 'Microsoft Teams', 'cat_comm', 35],
  ['writer', 'soffice.bin', 'LibreOffice Writer', 'cat_docs', 30],
  ['thunderbird', 'thunderbird', 'Thunderbird', 'cat_comm', 20],
  ['terminal', 'gnome-terminal-server', 'Terminal', 'cat_dev', 15],
  ['spotify', 'spotify', 'Spotify', 'cat_media', 10],
  ['keepassxc', 'keepassxc', 'KeePassXC', null, 3],
];
// The browser's time, site by site, with the page it showed.
const SITES = [
  ['github.com', 'Pull requests · dayweaver/dayweaver', 20],
  ['youtube.com', 'lofi hip hop radio - beats to relax/study to - YouTube', 12],
  ['stackoverflow.com', 'How do I make a flex item shrink below the width of its content? - Stack Overflow', 10],
  ['developer.mozilla.org', 'CSS container queries - CSS: Cascading Style Sheets | MDN', 8],
  ['docs.google.com', 'Quarterly planning - Google Docs', 6],
  ['news.ycombinator.com', 'Hacker News', 4],
];
// The ledger lines the application writes itself, newest first.
const POINT_LOGS = [
  ['check_in', 20, 'Daily Quest Bonus'],
  ['streak_bonus', 1000, '100-Day Streak Milestone'],
  ['check_in', 30, 'Quality Check-in'],
  ['streak_bonus', 50, '7-Day Streak Milestone'],
  ['check_in', 15, 'Perfect Check-in Upgrade'],
  ['streak_bonus', 200, '30-Day Streak Milestone'],
  ['check_in', 20, 'Standard Check-in'],
  ['check_in', 5, 'Basic Check-in Upgrade'],
  ['check_in', 50, 'Perfect Check-in'],
  ['check_in', 10, 'Basic Check-in'],
];

function seed(host) {
  const now = new Date().toISOString();
  const apps = APPS.map(([id, process, name]) => `(${sql(id)}, ${sql(process)}, ${sql(name)})`);
  const filed = APPS.filter((a) => a[3]).map(([id, , , cat]) => `(${sql(id)}, ${sql(cat)}, ${sql(now)}, ${sql(now)})`);
  const events = [];
  for (let d = DAYS - 1; d >= 0; d--) {
    // Each day a little different, from half past eight on.
    const scale = [1, 0.8, 1.2][d % 3];
    let minute = 8 * 60 + 30;
    const add = (appId, minutes, idle = 0, domain = null, title = null) => {
      const length = Math.max(1, Math.round(minutes * scale));
      events.push(`(${sql(`ev-${d}-${events.length}`)}, ${sql(at(d, minute))}, ${sql(at(d, minute + length))}, ${sql(appId)}, ${idle}, ${domain ? sql(domain) : 'NULL'}, ${title ? sql(title) : 'NULL'})`);
      minute += length;
    };
    for (const [id, , , , minutes] of APPS) {
      if (id === 'firefox-esr') for (const [domain, title, m] of SITES) add(id, m, 0, domain, title);
      else add(id, minutes);
    }
    add('code', 10, 1);
  }
  const logs = POINT_LOGS.map(([source, points, description], i) =>
    `(${sql(`log-${i}`)}, ${sql(source)}, ${points}, ${sql(description)}, ${sql(new Date(Date.now() - (i + 1) * 3_600_000).toISOString())})`);
  const sessions = [1, 2, 3, 5].map((d) => `(${sql(`fs-${d}`)}, ${sql(at(d, 14 * 60))}, 1500, 'completed', ${sql(at(d, 14 * 60 + 25))})`);
  dbExec(host, `
    INSERT INTO apps (app_id, process_name, display_name) VALUES ${apps.join(', ')};
    INSERT INTO user_app_categories (app_id, category_id, created_at, updated_at) VALUES ${filed.join(', ')};
    INSERT INTO activity_events (id, ts_start, ts_end, app_id, idle, url_domain, page_title) VALUES ${events.join(', ')};
    INSERT INTO point_logs (log_id, source, points, description, created_at) VALUES ${logs.join(', ')};
    INSERT INTO focus_sessions (id, started_at, target_sec, status, ended_at) VALUES ${sessions.join(', ')};`);
}

async function seedGoals(host) {
  const stamp = new Date().toISOString();
  const goal = (goalId, goalType, name, targetValue, extra = {}) => ({
    goalId, goalType, name, targetValue, targetUnit: 'seconds', categoryId: null, isLimit: false, enabled: true, createdAt: stamp, updatedAt: stamp, ...extra,
  });
  await call(host, 'create_goal', { goal: goal('4b7d2c1e-0a4f-4e8b-9c3d-1f2e3a4b5c61', 'daily_focus', 'Deep work before lunch', 4 * 3600) });
  await call(host, 'create_goal', {
    goal: goal('4b7d2c1e-0a4f-4e8b-9c3d-1f2e3a4b5c62', 'category_limit', 'Keep entertainment under an hour', 3600, { categoryId: 'cat_media', isLimit: true }),
  });
  await call(host, 'create_goal', { goal: goal('4b7d2c1e-0a4f-4e8b-9c3d-1f2e3a4b5c63', 'efficiency', 'Stay sharp all day', 60, { targetUnit: 'percent' }) });
}

// Texts the views cut on purpose, to one or two lines: a page's title (and, in the reports, its site),
// an achievement's description, the account's name and address. Each must name itself whole on hover.
const CUT_BY_DESIGN = [
  '[data-testid=page-entry] .line-clamp-2',
  '[data-testid=page-title]', '[data-testid=page-row] .truncate',
  '[data-testid^=ach-card-] .line-clamp-2',
  '[data-testid=account-name]', '[data-testid=account-email]',
].join(', ');

/**
 * Every shown text of the page that its boxes cut: parts of it lie beyond an
 * ancestor that hides its overflow (or, sideways, one that would have to
 * scroll). Lines a clamp hides count as not shown. Answers, per text, its
 * width and the width shown, whether it is cut by design and whether it, or
 * an element around it within its item, names it whole in a tooltip.
 */
function cutTexts(byDesign) {
  const found = [];
  const walk = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  texts: for (let node = walk.nextNode(); node; node = walk.nextNode()) {
    const text = node.textContent.replace(/\s+/g, ' ').trim();
    const el = node.parentElement;
    if (!text || !el || !el.checkVisibility({ opacityProperty: true, visibilityProperty: true })) continue;
    const range = document.createRange();
    range.selectNodeContents(node);
    const rects = [...range.getClientRects()].filter((r) => r.width > 0 && r.height > 0);
    if (rects.length === 0) continue;
    // The box that shows the text: what its ancestors leave of it. Beyond a box
    // that scrolls up and down the text is reached by scrolling: the boxes
    // around that one cut only the box itself.
    const clip = { left: -Infinity, right: Infinity, top: -Infinity, bottom: Infinity };
    let xDone = false;
    let yDone = false;
    for (let a = el; a && a !== document.documentElement && !(xDone && yDone); a = a.parentElement) {
      const s = getComputedStyle(a);
      // Text kept for screen readers alone, clipped away to nothing on purpose.
      if (/^rect\(0(px)?,? 0(px)?,? 0(px)?,? 0(px)?\)$/.test(s.clip) || s.clipPath === 'inset(50%)') continue texts;
      const hides = (v) => v === 'hidden' || v === 'clip';
      const scrolls = (v) => v === 'auto' || v === 'scroll';
      const box = a.getBoundingClientRect();
      const left = box.left + a.clientLeft;
      const top = box.top + a.clientTop;
      if (!xDone && (hides(s.overflowX) || scrolls(s.overflowX))) {
        clip.left = Math.max(clip.left, left);
        clip.right = Math.min(clip.right, left + a.clientWidth);
        if (scrolls(s.overflowX)) xDone = true;
      }
      if (!yDone && hides(s.overflowY)) {
        clip.top = Math.max(clip.top, top);
        clip.bottom = Math.min(clip.bottom, top + a.clientHeight);
      }
      if (scrolls(s.overflowY)) yDone = true;
    }
    // One line per distinct top: a cut line lists its whole run and its shown part.
    const lines = [];
    for (const r of rects) {
      const line = lines.find((l) => Math.abs(l.top - r.top) < r.height / 2);
      if (line) {
        line.left = Math.min(line.left, r.left);
        line.right = Math.max(line.right, r.right);
      } else lines.push({ top: r.top, bottom: r.bottom, left: r.left, right: r.right });
    }
    let full = 0;
    let shown = 0;
    let cut = false;
    for (const l of lines) {
      full += l.right - l.left;
      const hidden = Math.max(0, clip.top - l.top) + Math.max(0, l.bottom - clip.bottom);
      if (hidden > (l.bottom - l.top) / 2) {
        cut = true;
        continue;
      }
      const width = Math.max(0, Math.min(l.right, clip.right) - Math.max(l.left, clip.left));
      if (width < l.right - l.left - 1) cut = true;
      shown += width;
    }
    if (!cut) continue;
    let titled = false;
    for (let a = el, up = 0; a && up < 4 && !titled; a = a.parentElement, up++) titled = (a.getAttribute('title') ?? '').includes(text);
    const item = el.closest('[data-testid]');
    found.push({
      text,
      full: Math.round(full),
      shown: Math.round(shown),
      titled,
      byDesign: el.closest(byDesign) !== null,
      where: item ? item.getAttribute('data-testid') : el.tagName.toLowerCase(),
    });
  }
  return found;
}

const SIZES = [
  { width: 1280, height: 800 },
  { width: 1024, height: 600 },
];

const count = (page, selector) => page.locator(selector).count();
const nav = (key) => async (page) => page.getByTestId(`nav-${key}`).click();
const settingsTab = (key) => async (page) => {
  if ((await count(page, '[data-testid=view-settings]')) === 0) await page.getByTestId('nav-settings').click();
  await page.getByTestId(`settings-menu-${key}`).click();
};
const reportsTab = (key) => async (page) => {
  if ((await count(page, '[data-testid=view-reports]')) === 0) await page.getByTestId('nav-reports').click();
  await page.getByTestId(`reports-tab-${key}`).click();
};

// Each state: how to reach it and what shows that its data is in.
const STATES = [
  ['dashboard', nav('dashboard'), async (p) => (await count(p, '[data-testid=app-entry]')) === 5 && (await count(p, '[data-testid=website-entry]')) === 5
    && (await count(p, '[data-testid=page-entry]')) === 5 && (await count(p, '[data-testid^=category-row-]')) >= 6],
  ['focus', nav('focus'), async (p) => (await count(p, '[data-testid=focus-recent-item]')) >= 3 && (await count(p, '[data-testid=focus-trend-total]')) === 1],
  ['timeline', nav('timeline'), async (p) => (await count(p, '[data-testid=timeline-event]')) > 10],
  ['timeline-hourly', (p) => p.getByTestId('detail-mode-hourlyApp').click(), async (p) => (await count(p, '[data-testid=timeline-hour]')) > 3],
  ['heatmap', nav('heatmap'), async (p) => (await count(p, '[data-testid=heatmap-card]')) === 1],
  ['apps', nav('apps'), async (p) => (await count(p, '[data-testid^=apps-row-]')) === APPS.length],
  ['goals', nav('goals'), async (p) => (await count(p, '[data-testid^=goal-card-]')) === 3],
  ['achievements', nav('achievements'), async (p) => (await count(p, '[data-testid^=ach-card-]')) > 10],
  ['reports-weekly', reportsTab('weekly'), async (p) => (await count(p, '[data-testid=weekly-report]')) === 1],
  ['reports-monthly', reportsTab('monthly'), async (p) => (await count(p, '[data-testid=monthly-report]')) === 1],
  ['reports-custom', async (p) => {
    await reportsTab('custom')(p);
    await p.getByTestId('custom-query').click();
  }, async (p) => (await count(p, '[data-testid=custom-report]')) === 1],
  ['reports-websites', reportsTab('websites'), async (p) => (await count(p, '[data-testid=domain-row]')) === SITES.length
    && (await count(p, '[data-testid=page-row]')) === SITES.length],
  ['profile', nav('profile'), async (p) => (await count(p, '[data-testid=points-log] li')) === 8],
  ...Object.entries({
    account: '[data-testid=account-email]', general: null, permissions: null, privacy: null, tracking: null,
    categories: '[data-testid^=detected-]', rules: '[data-rule-id]', focus: null, data: null, about: null,
  }).map(([key, shown]) => [
    `settings-${key}`, settingsTab(key),
    async (p) => (await p.getByTestId(`settings-menu-${key}`).getAttribute('class')).includes('text-primary') && (!shown || (await count(p, shown)) > 0),
  ]),
];

const show = (c) => `"${c.text}" ${c.full} > ${c.shown} px${c.titled ? ', whole on hover' : ''} (${c.where})`;

export const tests = [
  ['every view shows its names and descriptions whole at the default window and keeps at least half of a cut one at the smallest, in either language', async (ctx) => {
    const { host } = ctx;
    await call(host, 'set_kv_setting', { key: 'onboarding_completed', value: new Date().toISOString() });
    seed(host);
    await seedGoals(host);
    // The day's check-in and the unlocks the history earns, done and announced
    // before the page opens: no celebration covers the views while they are measured.
    await call(host, 'process_daily_check_in');
    await call(host, 'check_and_notify_achievements');
    ctx.page = await openPage(ctx.browser, host);
    const { page } = ctx;
    await signIn(page);
    await page.evaluate(() => document.fonts.ready);

    const faults = [];
    // Every cut seen, allowed or not, for the run's artifacts.
    const seen = [];
    for (const [lang, label] of [['en-US', 'Dashboard'], ['zh-CN', '仪表盘']]) {
      if ((await page.evaluate(() => document.documentElement.lang)) !== lang) await page.getByTestId('toggle-language').click();
      await readUntil(() => page.getByTestId('nav-dashboard').textContent(), (t) => t.includes(label), `${lang}: the sidebar in its language`);
      for (const [name, open, ready] of STATES) {
        await page.setViewportSize(SIZES[0]);
        await open(page);
        // Loaded: the view's data is in and nothing on it still spins.
        await readUntil(async () => (await ready(page)) && (await count(page, 'main .animate-spin')) === 0, (ok) => ok, `${lang} ${name}: loaded`, 20_000);
        for (const size of SIZES) {
          await page.setViewportSize(size);
          const where = `${lang} ${name} at ${size.width}×${size.height}`;
          // A cut text names itself whole on hover; at the default size only a text cut by design is cut at all,
          // at the smallest any other keeps at least half of itself.
          const wrong = (c) => !c.titled || (!c.byDesign && (size === SIZES[0] || c.shown < c.full / 2));
          const cuts = await readUntil(() => page.evaluate(cutTexts, CUT_BY_DESIGN), (list) => !list.some(wrong), where, 10_000).catch(() => null)
            ?? await page.evaluate(cutTexts, CUT_BY_DESIGN);
          for (const c of cuts) seen.push(`${where}: ${show(c)}`);
          for (const c of cuts.filter(wrong)) faults.push(`${where}: ${show(c)}`);
          await page.screenshot({ path: path.join(ARTIFACTS, `layout-${lang}-${name}-${size.width}.png`) });
        }
      }
    }
    writeFileSync(path.join(ARTIFACTS, 'layout-cuts.txt'), `${seen.join('\n')}\n`);
    expect(faults.length === 0, `cut texts:\n${faults.join('\n')}`);
    expect(page.errors.length === 0, page.errors.join('\n'));
  }],
];
