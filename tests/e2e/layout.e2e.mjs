// Every view at the default window (1280×800) and the smallest one (1024×600),
// in English and in Chinese, with the sidebar at its default width, dragged to
// its widest and collapsed, and beside the widest in a window a small screen
// makes smaller still, over two months of realistic history with long real
// names: no text is cut at the default size, and at the smallest a cut text
// keeps at least half of itself and names itself whole on hover; no text is
// squeezed to a few letters a line, nothing sticks out of its card or row, a
// figure beside a name keeps one line, a tag beside a name gives way before
// it, and the collapsed sidebar names each of its icons beside it.
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { ARTIFACTS, answerCommands, call, dbExec, expect, openPage, readUntil, signIn } from './harness.mjs';

const DAYS = 60;
// Local wall time of a day some days back, as the tracker stores it.
function at(daysAgo, minuteOfDay) {
  const now = new Date();
  return new Date(now.getFullYear(), now.getMonth(), now.getDate() - daysAgo, 0, minuteOfDay).toISOString().replace('.000Z', '+00:00');
}
const sql = (text) => `'${String(text).replace(/'/g, "''")}'`;

// Applications as a Linux desktop names them, with the category each is filed
// under and its minutes on an ordinary day. Today's focus time (development,
// design and documents) comes to 2h 31m: past the focus goal's two hours.
const APPS = [
  ['code', 'code', 'Visual Studio Code', 'cat_dev', 70],
  ['firefox-esr', 'firefox-esr', 'Firefox ESR', 'cat_browse', 60],
  ['idea', 'idea', 'IntelliJ IDEA Ultimate Edition', 'research_reading', 50],
  ['gimp', 'gimp-2.10', 'GNU Image Manipulation Program', 'cat_design', 36],
  ['teams', 'teams-for-linux', 'Microsoft Teams for Linux', 'cat_comm', 35],
  ['wechatdevtools', 'wechatdevtools', '微信开发者工具', 'miniprogram_dev', 25],
  ['writer', 'soffice.bin', 'LibreOffice Writer', 'cat_docs', 30],
  ['thunderbird', 'thunderbird', 'Thunderbird', 'cat_comm', 20],
  ['terminal', 'gnome-terminal-server', 'Terminal', 'cat_dev', 15],
  ['spotify', 'spotify', 'Spotify', 'cat_media', 10],
  ['keepassxc', 'keepassxc', 'KeePassXC', null, 3],
];
// The browser's time, site by site, with the page it showed.
const SITES = [
  ['github.com', 'Pull requests · dayweaver/dayweaver', 20],
  ['confluence.platform-engineering.acme.com', 'Runbook: rotating the staging database credentials - Platform Engineering - Confluence', 15],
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

// Categories a user made, named as long as real ones get, and a rule of each
// that files an application under it; a site's rule names it by its whole
// host name, longer than a rule's row.
const CUSTOM_CATEGORIES = [
  ['research_reading', 'Research, Reading and Technical Documentation', '#6366F1', 'BookOpen', 'Papers, manuals and references read for work'],
  ['miniprogram_dev', '小程序开发与调试（微信生态相关工作）', '#10B981', 'Code', '小程序的开发、预览与真机调试'],
];
const CUSTOM_RULES = [
  ['process', 'idea', 'research_reading', 0.8],
  ['process', 'wechatdevtools', 'miniprogram_dev', 0.6],
  ['domain', 'grafana.observability.platform-engineering.acmecorporation.com', 'research_reading', 0.8],
];
// Where the sign-in is kept when no keyring answers: under a home folder named
// after a directory login with its domain, one run of letters and dots that
// offers no place to break a line.
const TOKEN_FILE = '/home/konstantinos.papadopoulos.abernathy@engineering.acmecorporation.com/.config/dayweaver/session-token';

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
  const categories = CUSTOM_CATEGORIES.map(([id, name, color, icon, description], i) =>
    `(${sql(id)}, ${sql(name)}, ${sql(color)}, 0.7, ${sql(icon)}, ${sql(description)}, 1, ${100 + i})`);
  const rules = CUSTOM_RULES.map(([type, pattern, cat, score], i) => `(${sql(`rule-long-${i}`)}, ${sql(type)}, ${sql(pattern)}, ${sql(cat)}, ${score}, 1)`);
  dbExec(host, `
    INSERT INTO categories (category_id, name, color, score_default, icon, description, is_custom, sort_order) VALUES ${categories.join(', ')};
    INSERT INTO rules (rule_id, match_type, pattern, category_id, productivity_score, enabled) VALUES ${rules.join(', ')};
    INSERT INTO apps (app_id, process_name, display_name) VALUES ${apps.join(', ')};
    INSERT INTO user_app_categories (app_id, category_id, created_at, updated_at) VALUES ${filed.join(', ')};
    INSERT INTO point_logs (log_id, source, points, description, created_at) VALUES ${logs.join(', ')};
    INSERT INTO focus_sessions (id, started_at, target_sec, status, ended_at) VALUES ${sessions.join(', ')};`);
  // In parts: one command line holds only so much.
  for (let i = 0; i < events.length; i += 400) {
    dbExec(host, `INSERT INTO activity_events (id, ts_start, ts_end, app_id, idle, url_domain, page_title) VALUES ${events.slice(i, i + 400).join(', ')};`);
  }
}

async function seedGoals(host) {
  const stamp = new Date().toISOString();
  const goal = (goalId, goalType, name, targetValue, extra = {}) => ({
    goalId, goalType, name, targetValue, targetUnit: 'seconds', categoryId: null, isLimit: false, enabled: true, createdAt: stamp, updatedAt: stamp, ...extra,
  });
  await call(host, 'create_goal', {
    goal: goal('4b7d2c1e-0a4f-4e8b-9c3d-1f2e3a4b5c61', 'daily_focus', 'Deep work on the quarterly architecture review before lunch', 2 * 3600),
  });
  await call(host, 'create_goal', {
    goal: goal('4b7d2c1e-0a4f-4e8b-9c3d-1f2e3a4b5c62', 'category_limit', 'Keep entertainment under an hour', 3600, { categoryId: 'cat_media', isLimit: true }),
  });
  await call(host, 'create_goal', { goal: goal('4b7d2c1e-0a4f-4e8b-9c3d-1f2e3a4b5c63', 'efficiency', 'Stay sharp all day', 60, { targetUnit: 'percent' }) });
}

// Texts the views cut on purpose, to one or two lines: a page's title (and, in the reports, its site),
// an achievement's description, the account's name and address, a rule's pattern. Each must name
// itself whole on hover and still show a good part of itself, at least eight letters' widths: what
// stands beside it in its row goes to a line of its own or gives way first.
const CUT_NAMES = [
  '[data-testid=page-entry] .line-clamp-2',
  '[data-testid=page-title]', '[data-testid=page-row] .truncate',
  '[data-testid^=ach-card-] .line-clamp-2',
  '[data-testid=account-name]', '[data-testid=account-email]',
  '[data-testid=rule-row-pattern]',
].join(', ');
// A tag beside a name (a category) gives way before the name: it keeps less than half of its row,
// cut if need be, whole on hover.
const CUT_TAGS = ['[data-testid=category-chooser]', '[data-testid=rule-row-category]', '[data-testid=site-category]'].join(', ');
// Figures beside a name (a goal's progress) keep one line: the name wraps or gives way instead.
const ONE_LINE = ['[data-testid=focus-goal-value]', '[data-testid=goal-amount]'].join(', ');

// Boxes that scroll sideways on purpose: the year's weeks, in a card narrower than the year.
const SIDEWAYS = '[data-testid=heatmap-weeks]';

// What a text or a control must stay inside: its row, else its card.
const HOLDERS = [
  '.surface', '.surface-raised', '[role=row]', '[data-testid$=-entry]', '[data-testid^=apps-row-]', '[data-testid^=detected-]',
  '[data-testid^=category-row-]', '[data-testid=domain-row]', '[data-testid=page-row]', '[data-testid=focus-recent-item]',
  '[data-testid=timeline-event]',
].join(', ');

/**
 * Measures the page (or the part `root` names) as a user sees it:
 *   cuts: every shown text that its boxes cut: parts of it lie beyond an
 *     ancestor that hides its overflow (or, sideways, one that would have to
 *     scroll); lines a clamp hides count as not shown. Per text, its width and
 *     the width shown, whether it is cut by design and whether it, or an
 *     element around it within its item, names it whole in a tooltip;
 *   squeezed: texts wrapped in a box narrower than four letters of their size;
 *   outside: texts and controls that reach beyond their row or card (what a
 *     box between them cuts away does not count);
 *   shares: names cut by design that show less than eight letters' widths
 *     (em) of themselves, and tags that take half of their row or more;
 *   broken: figures of `oneLine` shown over more than one line;
 *   sideways: whether the view's area scrolls sideways (boxes that match
 *     `sideways` scroll so on purpose: what lies beyond them is not cut).
 * Answers null when `root` is not on the page.
 */
function measure({ names, tags, oneLine, holders, sideways, root }) {
  const scope = root ? document.querySelector(root) : document.body;
  if (!scope) return null;
  const cuts = [];
  const squeezed = [];
  const outside = [];
  const shares = [];
  const broken = [];
  const byDesign = `${names}, ${tags}`;
  const hides = (v) => v === 'hidden' || v === 'clip';
  const scrolls = (v) => v === 'auto' || v === 'scroll';
  const name = (el) => el.closest('[data-testid]')?.getAttribute('data-testid') ?? el.tagName.toLowerCase();
  const round = (r) => `${Math.round(r.left)}..${Math.round(r.right)}×${Math.round(r.top)}..${Math.round(r.bottom)}`;
  // Reports a box that reaches beyond its row or card, after what the boxes between cut away.
  const within = (el, rect, what) => {
    const holder = el.closest(holders);
    if (!holder) return;
    let { left, right, top, bottom } = rect;
    for (let a = el; a && a !== holder; a = a.parentElement) {
      const s = getComputedStyle(a);
      const box = a.getBoundingClientRect();
      if (s.overflowX !== 'visible') {
        left = Math.max(left, box.left);
        right = Math.min(right, box.right);
      }
      if (s.overflowY !== 'visible') {
        top = Math.max(top, box.top);
        bottom = Math.min(bottom, box.bottom);
      }
    }
    if (right - left < 1 || bottom - top < 1) return;
    const h = holder.getBoundingClientRect();
    if (left < h.left - 1 || right > h.right + 1 || top < h.top - 1 || bottom > h.bottom + 1) {
      outside.push(`${what} at ${round({ left, right, top, bottom })} beyond ${name(holder)} at ${round(h)}`);
    }
  };

  const walk = document.createTreeWalker(scope, NodeFilter.SHOW_TEXT);
  texts: for (let node = walk.nextNode(); node; node = walk.nextNode()) {
    const text = node.textContent.replace(/\s+/g, ' ').trim();
    const el = node.parentElement;
    if (!text || !el || !el.checkVisibility({ opacityProperty: true, visibilityProperty: true })) continue;
    const range = document.createRange();
    range.selectNodeContents(node);
    const rects = [...range.getClientRects()].filter((r) => r.width > 0 && r.height > 0);
    if (rects.length === 0) continue;
    // The box that shows the text: what its ancestors leave of it. Beyond a box
    // that scrolls up and down (or sideways by design) the text is reached by
    // scrolling: the boxes around that one cut only the box itself.
    const clip = { left: -Infinity, right: Infinity, top: -Infinity, bottom: Infinity };
    let xDone = false;
    let yDone = false;
    for (let a = el; a && a !== document.documentElement && !(xDone && yDone); a = a.parentElement) {
      const s = getComputedStyle(a);
      // Text kept for screen readers alone, clipped away to nothing on purpose.
      if (/^rect\(0(px)?,? 0(px)?,? 0(px)?,? 0(px)?\)$/.test(s.clip) || s.clipPath === 'inset(50%)') continue texts;
      const box = a.getBoundingClientRect();
      const left = box.left + a.clientLeft;
      const top = box.top + a.clientTop;
      if (!xDone && scrolls(s.overflowX) && a.matches(sideways)) xDone = true;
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
    for (const l of lines) within(el, l, `"${text}"`);
    // Wrapped in a box that holds only a few letters a line.
    if (lines.length > 1) {
      let box = el;
      while (box.parentElement && ['inline', 'contents'].includes(getComputedStyle(box).display)) box = box.parentElement;
      const s = getComputedStyle(box);
      const inner = box.clientWidth - parseFloat(s.paddingLeft) - parseFloat(s.paddingRight);
      const em = parseFloat(getComputedStyle(el).fontSize);
      if (inner < 4 * em) squeezed.push(`"${text}" in ${lines.length} lines ${Math.round(inner)} px wide (${name(el)})`);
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
    const em = parseFloat(getComputedStyle(el).fontSize);
    if (el.closest(names) && shown < 8 * em) shares.push(`cut name "${text}" shows ${Math.round(shown)} px, under eight letters (${name(el)})`);
    cuts.push({
      text,
      full: Math.round(full),
      shown: Math.round(shown),
      titled,
      byDesign: el.closest(byDesign) !== null,
      where: name(el),
    });
  }
  const controls = scope.querySelectorAll('button, a[href], input, select, textarea, [role=switch], img, svg');
  for (const c of controls) {
    if (c.parentElement?.closest('svg')) continue;
    if (!c.checkVisibility({ opacityProperty: true, visibilityProperty: true })) continue;
    const r = c.getBoundingClientRect();
    if (r.width < 1 || r.height < 1) continue;
    // A control that is itself a card or a row stays inside the one around it.
    const from = c.matches(holders) ? c.parentElement : c;
    if (from) within(from, r, `${c.tagName.toLowerCase()} ${c.getAttribute('aria-label') ?? c.getAttribute('data-testid') ?? ''}`.trim());
  }
  for (const tag of scope.querySelectorAll(tags)) {
    const row = tag.parentElement?.closest(holders);
    if (!row || !tag.checkVisibility({ opacityProperty: true, visibilityProperty: true })) continue;
    const width = tag.getBoundingClientRect().width;
    if (width >= row.clientWidth / 2) {
      shares.push(`tag "${tag.textContent.trim()}" takes ${Math.round(width)} of its row's ${row.clientWidth} px (${name(tag)})`);
    }
  }
  for (const figure of scope.querySelectorAll(oneLine)) {
    if (!figure.checkVisibility({ opacityProperty: true, visibilityProperty: true })) continue;
    const range = document.createRange();
    range.selectNodeContents(figure);
    const tops = [];
    for (const r of range.getClientRects()) {
      if (r.width > 0 && r.height > 0 && !tops.some((t) => Math.abs(t - r.top) < r.height / 2)) tops.push(r.top);
    }
    if (tops.length > 1) broken.push(`"${figure.textContent.replace(/\s+/g, ' ').trim()}" over ${tops.length} lines ${Math.round(figure.getBoundingClientRect().width)} px wide (${name(figure)})`);
  }
  const area = document.querySelector('main');
  return { cuts, squeezed, outside, shares, broken, sideways: area ? area.scrollWidth > area.clientWidth + 1 : false };
}

const SIZES = [
  { width: 1280, height: 800 },
  { width: 1024, height: 600 },
];
// The sidebar at each width it allows: its default, dragged to its widest, and collapsed.
const SIDEBARS = [288, 400, 'collapsed'];
const WIDEST = 400;
// On a screen no larger than the window's minimum the shell fits the window into the work area that
// the desktop's panels and the window's frame leave: a little smaller still. Measured beside the
// widest sidebar, where the views have least room (the year's calendar no longer fits its card).
const SMALL_SCREEN = { width: 1000, height: 560 };

/** Sets the sidebar as `mode` says, the way a user does: its collapse button, then a drag of its edge. */
async function setSidebar(page, mode) {
  const width = () => page.getByTestId('sidebar').evaluate((el) => Math.round(el.getBoundingClientRect().width));
  const collapsed = (await width()) < 100;
  if ((mode === 'collapsed') !== collapsed) await page.getByTestId('toggle-sidebar').click();
  const wanted = mode === 'collapsed' ? 82 : mode;
  if (mode !== 'collapsed') {
    // Expanded, and done moving: its width changes over a short transition.
    await readUntil(() => page.getByTestId('sidebar').evaluate((el) => el.getBoundingClientRect().width > 100 && el.getAnimations().length === 0),
      (done) => done, 'the sidebar expanded');
    const edge = await page.getByTestId('sidebar-resize').boundingBox();
    const left = await page.getByTestId('sidebar').evaluate((el) => el.getBoundingClientRect().left);
    await page.mouse.move(edge.x + edge.width / 2, edge.y + edge.height / 2);
    await page.mouse.down();
    await page.mouse.move(left + wanted, edge.y + edge.height / 2, { steps: 8 });
    await page.mouse.up();
  }
  await readUntil(width, (w) => w === wanted, `the sidebar ${wanted} px wide`);
}

// The collapsed sidebar's icons, in the order the Tab key meets them, each named by its tooltip.
const SIDEBAR_ICONS = ['nav-dashboard', 'nav-focus', 'nav-timeline', 'nav-heatmap', 'nav-apps', 'nav-goals', 'nav-achievements', 'nav-reports',
  'nav-profile', 'toggle-theme', 'toggle-sidebar', 'toggle-language', 'nav-settings'];

/**
 * The tooltip that names the control `testId` (its accessible name) while it is
 * pointed at or focused: a visible box with that text to the right of the
 * control and level with it, that no box around it cuts. Answers what is wrong, or null.
 */
function tipFault(testId) {
  const control = document.querySelector(`[data-testid="${testId}"]`);
  if (!control) return 'not on the page';
  const label = control.getAttribute('aria-label');
  const at = control.getBoundingClientRect();
  const boxes = [...document.body.querySelectorAll('*')].filter((el) => el !== control && !control.contains(el)
    && el.textContent.trim() === label && [...el.childNodes].some((n) => n.nodeType === 3 && n.textContent.trim()));
  // Shown in full: neither it nor a box around it is see-through (a label fading in counts once it is in).
  const opaque = (el) => {
    for (let a = el; a; a = a.parentElement) if (Number(getComputedStyle(a).opacity) < 0.99) return false;
    return true;
  };
  const shown = boxes.filter((el) => el.checkVisibility({ visibilityProperty: true }) && opaque(el));
  // Other texts may read the same (the top bar names the view): the tooltip is level with its control.
  const level = shown.filter((el) => {
    const r = el.getBoundingClientRect();
    return r.top < at.bottom && r.bottom > at.top;
  });
  if (level.length === 0) return `no tooltip "${label}" shows beside it`;
  const tip = level[0];
  const r = tip.getBoundingClientRect();
  if (r.left < at.right - 1) return `"${label}" is not to the right of its control (${Math.round(r.left)} < ${Math.round(at.right)})`;
  let { left, right, top, bottom } = r;
  for (let a = tip.parentElement; a && a !== document.documentElement; a = a.parentElement) {
    const s = getComputedStyle(a);
    const box = a.getBoundingClientRect();
    if (s.overflowX !== 'visible') [left, right] = [Math.max(left, box.left), Math.min(right, box.right)];
    if (s.overflowY !== 'visible') [top, bottom] = [Math.max(top, box.top), Math.min(bottom, box.bottom)];
  }
  [left, right, top, bottom] = [Math.max(left, 0), Math.min(right, innerWidth), Math.max(top, 0), Math.min(bottom, innerHeight)];
  const seen = Math.max(0, right - left) * Math.max(0, bottom - top);
  if (seen < r.width * r.height - 2) return `"${label}" is cut to ${Math.round(Math.max(0, right - left))} of ${Math.round(r.width)} px`;
  return null;
}

// An unlock as the background checks announce it, with its catalogue name.
const HUNTER = {
  achievementId: 'ach_hunter_40', name: 'Achievement Hunter IV', description: 'Unlock 40 achievements', icon: '🏆', category: 'expert',
  conditionType: 'count', conditionMetric: 'achievements_unlocked', conditionValue: 40, points: 500, rarity: 'epic', hidden: false,
  startDate: null, endDate: null,
};
const HUNTER_NAME = { 'en-US': 'Achievement Hunter IV', 'zh-CN': '成就猎人·Ⅳ' };
// Whether the toast is in place: none of its animations that end still runs.
const slidIn = (page) => page.getByTestId('achievement-toast').evaluate((el) => el.getAnimations({ subtree: true })
  .every((a) => a.playState !== 'running' || a.effect?.getComputedTiming().iterations === Infinity)).catch(() => false);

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
    account: '[data-testid=account-credential-store]', general: null, permissions: null, privacy: null, tracking: null,
    categories: '[data-testid^=detected-]', rules: '[data-rule-id]', focus: null, data: null, about: null,
  }).map(([key, shown]) => [
    `settings-${key}`, settingsTab(key),
    async (p) => (await p.getByTestId(`settings-menu-${key}`).getAttribute('class')).includes('text-primary') && (!shown || (await count(p, shown)) > 0),
  ]),
];

const show = (c) => `"${c.text}" ${c.full} > ${c.shown} px${c.titled ? ', whole on hover' : ''} (${c.where})`;

/**
 * The test in the languages given, each as its code and the dashboard's name
 * in it. Each language has a file of its own (layout, layout-zh), so that the
 * two run side by side.
 */
export const layoutTests = (languages) => [
  [`every view keeps its names whole at the default window and at least half of a cut one at the smallest, with the sidebar at any width, in ${languages.map(([lang]) => lang).join(' and ')}`, async (ctx) => {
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
    // No keyring answers here: the sign-in is kept in a file under a long home.
    await answerCommands(page, host, (cmd) => (cmd === 'get_credential_store' ? { result: { kind: 'file', path: TOKEN_FILE } } : undefined));
    await signIn(page);
    await page.evaluate(() => document.fonts.ready);

    const faults = [];
    // Every cut seen, allowed or not, for the run's artifacts.
    const seen = [];
    // Measures what `root` names (the whole page by default) until it holds no fault,
    // at most `patience` ms, and keeps the faults still there; answers whether it was there to measure.
    // A cut text names itself whole on hover; at the default size (or where `whole` says so) only a
    // text cut by design is cut at all, at the smallest any other keeps at least half of itself.
    const check = async (where, size, root = null, patience = 10_000, whole = size === SIZES[0]) => {
      const wrong = (c) => !c.titled || (!c.byDesign && (whole || c.shown < c.full / 2));
      const faultsOf = (m) => [
        ...m.cuts.filter(wrong).map((c) => `cut ${show(c)}`),
        ...m.squeezed.map((q) => `squeezed ${q}`),
        ...m.outside.map((o) => `outside ${o}`),
        ...m.shares.map((f) => `share ${f}`),
        ...m.broken.map((b) => `figure ${b}`),
        ...(m.sideways && !root ? ['the view scrolls sideways'] : []),
      ];
      const args = { names: CUT_NAMES, tags: CUT_TAGS, oneLine: ONE_LINE, holders: HOLDERS, sideways: SIDEWAYS, root };
      const m = (patience > 0 && await readUntil(() => page.evaluate(measure, args), (r) => r !== null && faultsOf(r).length === 0, where, patience)
        .catch(() => null)) || await page.evaluate(measure, args);
      if (m === null) return false;
      for (const c of m.cuts) seen.push(`${where}: ${show(c)}`);
      for (const f of faultsOf(m)) faults.push(`${where}: ${f}`);
      return true;
    };

    for (const [lang, label] of languages) {
      if ((await page.evaluate(() => document.documentElement.lang)) !== lang) await page.getByTestId('toggle-language').click();
      await readUntil(() => page.getByTestId('nav-dashboard').getAttribute('aria-label'), (t) => t === label, `${lang}: the sidebar in its language`);
      for (const sidebar of SIDEBARS) {
        await page.setViewportSize(SIZES[0]);
        await setSidebar(page, sidebar);
        const look = `${lang} sidebar ${sidebar}`;
        for (const [name, open, ready] of STATES) {
          await page.setViewportSize(SIZES[0]);
          await open(page);
          // Loaded: the view's data is in and nothing on it still spins.
          await readUntil(async () => (await ready(page)) && (await count(page, 'main .animate-spin')) === 0, (ok) => ok, `${look} ${name}: loaded`, 20_000);
          for (const size of sidebar === WIDEST ? [...SIZES, SMALL_SCREEN] : SIZES) {
            await page.setViewportSize(size);
            const where = `${look} ${name} at ${size.width}×${size.height}`;
            await check(where, size);
            if (name.startsWith('settings-')) {
              // The tab list stays where it is while the tab's content scrolls.
              const lost = await page.evaluate(() => {
                for (const el of [document.querySelector('main'), ...document.querySelectorAll('main *')]) {
                  if (el.scrollHeight > el.clientHeight + 1 && /auto|scroll/.test(getComputedStyle(el).overflowY)) el.scrollTop = el.scrollHeight;
                }
                const area = document.querySelector('main').getBoundingClientRect();
                return [...document.querySelectorAll('[data-testid^=settings-menu-]')]
                  .filter((b) => {
                    const r = b.getBoundingClientRect();
                    return r.top < area.top - 1 || r.bottom > Math.min(area.bottom, innerHeight) + 1;
                  })
                  .map((b) => b.getAttribute('data-testid'));
              });
              if (lost.length) faults.push(`${where}: scrolled to its end, the tab list is out of sight: ${lost.join(', ')}`);
              await page.screenshot({ path: path.join(ARTIFACTS, `layout-${lang}-${sidebar}-${name}-${size.width}-end.png`) });
            }
            await page.screenshot({ path: path.join(ARTIFACTS, `layout-${lang}-${sidebar}-${name}-${size.width}.png`) });
          }
        }

        for (const size of SIZES) {
          await page.setViewportSize(size);
          if (sidebar === 'collapsed') {
            // Each icon names itself beside it while pointed at, and while the keyboard is on it.
            for (const id of SIDEBAR_ICONS) {
              await page.getByTestId(id).hover();
              const fault = await readUntil(() => page.evaluate(tipFault, id), (f) => f === null, `${look} ${id} pointed at`, 5_000)
                .catch(() => null) ?? await page.evaluate(tipFault, id);
              if (fault) faults.push(`${look} at ${size.width}×${size.height}: ${id} pointed at: ${fault}`);
            }
            // From the logo on, as the keyboard goes.
            await page.locator('[data-testid=sidebar] img').first().click();
            const left = new Set(SIDEBAR_ICONS);
            for (let i = 0; i < 40 && left.size > 0; i++) {
              await page.keyboard.press('Tab');
              const id = await page.evaluate(() => document.activeElement?.getAttribute('data-testid'));
              if (!left.has(id)) continue;
              left.delete(id);
              const fault = await readUntil(() => page.evaluate(tipFault, id), (f) => f === null, `${look} ${id} focused`, 5_000)
                .catch(() => null) ?? await page.evaluate(tipFault, id);
              if (fault) faults.push(`${look} at ${size.width}×${size.height}: ${id} focused: ${fault}`);
            }
            if (left.size) faults.push(`${look} at ${size.width}×${size.height}: the Tab key never reached ${[...left].join(', ')}`);
            await page.screenshot({ path: path.join(ARTIFACTS, `layout-${lang}-collapsed-tip-${size.width}.png`) });
          }
          if (sidebar === SIDEBARS[0]) {
            // The unlock toast, measured while it shows (again, should it go before it is measured;
            // another unlock the background checks announce may come first).
            const where = `${lang} the unlock toast at ${size.width}×${size.height}`;
            await page.evaluate((a) => window.dispatchEvent(new CustomEvent('achievement-unlocked', { detail: a })), HUNTER);
            const measured = await readUntil(async () => {
              const shown = await page.getByTestId('toast-name').allTextContents();
              if (shown.length === 0) await page.evaluate((a) => window.dispatchEvent(new CustomEvent('achievement-unlocked', { detail: a })), HUNTER);
              // Measured once it has slid in, at once, before its time is up. Its name is whole at any size.
              return shown[0] === HUNTER_NAME[lang] && (await slidIn(page)) && check(where, size, '[data-testid=achievement-toast]', 0, true);
            }, (ok) => ok, `${where}: shown`, 30_000);
            expect(measured, `${where}: not shown`);
            await page.screenshot({ path: path.join(ARTIFACTS, `layout-${lang}-toast-${size.width}.png`) });
          }
        }
      }
    }
    const tag = languages.map(([lang]) => lang).join('-');
    writeFileSync(path.join(ARTIFACTS, `layout-cuts-${tag}.txt`), `${seen.join('\n')}\n`);
    writeFileSync(path.join(ARTIFACTS, `layout-faults-${tag}.txt`), `${faults.join('\n')}\n`);
    expect(faults.length === 0, `${faults.length} faults:\n${faults.join('\n')}`);
    expect(page.errors.length === 0, page.errors.join('\n'));
  }],
];

export const tests = layoutTests([['en-US', 'Dashboard']]);
