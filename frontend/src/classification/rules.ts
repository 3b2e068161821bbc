// The front end's own classification table. It suggests categories for
// applications in the settings and colours web sites in the reports; the
// stored rules of the native side are separate. Order matters: the first
// match wins.

export interface AppRule {
  pattern: string;
  matchType: 'process' | 'domain';
  categoryId: string;
}

const group = (matchType: AppRule['matchType'], categoryId: string, patterns: string[]): AppRule[] =>
  patterns.map((pattern) => ({ pattern, matchType, categoryId }));

export const DEFAULT_APP_RULES: readonly AppRule[] = [
  ...group('process', 'development', [
    'code', 'cursor', 'webstorm', 'intellij', 'pycharm', 'android studio', 'xcode', 'sublime', 'atom', 'vim',
    'nvim', 'terminal', 'iterm', 'warp', 'hyper', 'github desktop', 'sourcetree', 'docker', 'postman',
    'insomnia', 'datagrip', 'navicat', 'tableplus',
  ]),
  ...group('process', 'design', [
    'figma', 'sketch', 'photoshop', 'illustrator', 'xd', 'indesign', 'premiere', 'after effects', 'lightroom',
    'canva', 'affinity', 'pixelmator', 'blender', 'cinema 4d', 'davinci resolve', 'final cut',
  ]),
  ...group('process', 'communication', [
    'slack', 'discord', 'teams', 'zoom', 'skype', 'telegram', 'wechat', 'weixin', 'qq', 'dingtalk', 'feishu',
    'lark', 'webex', 'meet',
  ]),
  ...group('process', 'productivity', [
    'notion', 'obsidian', 'evernote', 'onenote', 'bear', 'ulysses', 'typora', 'todoist', 'things', 'ticktick',
    'omnifocus', 'trello', 'asana', 'linear', 'clickup', 'alfred', 'raycast', '1password', 'bitwarden',
    'lastpass',
  ]),
  ...group('process', 'documents', ['word', 'excel', 'powerpoint']),
  ...group('process', 'communication', ['outlook']),
  ...group('process', 'documents', ['pages', 'numbers', 'keynote', 'wps']),
  ...group('domain', 'documents', ['google docs', 'google sheets']),
  ...group('process', 'documents', ['acrobat', 'preview']),
  ...group('process', 'communication', ['mail']),
  ...group('process', 'work', ['calendar']),
  ...group('process', 'browsing', ['chrome', 'safari', 'firefox', 'edge', 'arc', 'brave', 'opera']),
  ...group('process', 'entertainment', [
    'steam', 'epic games', 'origin', 'playhub.net', 'minecraft', 'league of legends', 'genshin',
  ]),
  ...group('domain', 'social', [
    'twitter.com', 'x.com', 'facebook.com', 'instagram.com', 'weibo.com', 'reddit.com', 'linkedin.com',
    'tiktok.com', 'douyin.com', 'xiaohongshu.com', 'threads.net', 'mastodon.social',
  ]),
  ...group('process', 'media', [
    'spotify', 'apple music', 'music', '网易云音乐', 'qqmusic', 'vlc', 'iina', 'mpv', 'quicktime',
  ]),
  ...group('domain', 'media', ['youtube.com', 'bilibili.com', 'netflix.com', 'twitch.tv', 'youku.com']),
  ...group('process', 'learning', ['anki', 'duolingo']),
  ...group('domain', 'learning', ['coursera.org', 'udemy.com', 'khanacademy.org', 'leetcode.com', 'edx.org']),
  ...group('domain', 'development', ['github.com', 'stackoverflow.com']),
  ...group('domain', 'learning', ['medium.com', 'dev.to']),
  ...group('process', 'finance', ['alipay', '随手记', 'moneyforward']),
  ...group('process', 'utilities', [
    'finder', 'explorer', 'system preferences', 'system settings', 'activity monitor', 'task manager',
    'cleanmymac', 'bartender', 'magnet', 'rectangle',
  ]),
  ...group('process', 'system', [
    'loginwindow', 'screensaver', 'usernotificationcenter', 'securityagent', 'systemuiserver',
  ]),
];

/** Category of the first process rule whose pattern occurs in the process name. */
export function suggestProcessCategory(processName: string): string | undefined {
  const name = processName.toLowerCase();
  return DEFAULT_APP_RULES.find((r) => r.matchType === 'process' && name.includes(r.pattern))?.categoryId;
}

/**
 * A pattern that names a site ("x.com") covers that site and its subdomains
 * only: as a bare substring it would file netflix.com and dropbox.com under
 * x.com's category. A pattern without a dot still matches anywhere.
 */
export function domainMatches(domain: string, pattern: string): boolean {
  if (!pattern.includes('.')) return domain.includes(pattern);
  return domain === pattern || domain.endsWith(`.${pattern}`);
}

export function matchRuleCategory(processName: string, domain?: string | null): string {
  const byProcess = suggestProcessCategory(processName);
  if (byProcess) return byProcess;
  const d = (domain ?? '').toLowerCase();
  if (d) {
    const hit = DEFAULT_APP_RULES.find((r) => r.matchType === 'domain' && domainMatches(d, r.pattern));
    if (hit) return hit.categoryId;
  }
  return 'other';
}
