// The websites tab's summary of one day's domain and page statistics.
import { DEFAULT_CATEGORIES, type Category } from '@/classification/categories';
import { matchRuleCategory } from '@/classification/rules';
import type { DomainStat, PageStat } from './types';

/** Sites counted as focus-oriented. */
export const FOCUS_SITE_PATTERNS: readonly string[] = [
  'github.com',
  'gitlab.com',
  'docs.google.com',
  'notion.so',
  'notion.site',
  'figma.com',
  'linear.app',
  'jira',
  'stackoverflow.com',
  'developer.mozilla.org',
  'chatgpt.com',
  'platform.openai.com',
  'claude.ai',
];

/** Sites counted as distraction-prone. */
export const DISTRACTION_SITE_PATTERNS: readonly string[] = [
  'youtube.com',
  'twitter.com',
  'x.com',
  'reddit.com',
  'instagram.com',
  'facebook.com',
  'bilibili.com',
  'tiktok.com',
  'douyin.com',
  'weibo.com',
  'xiaohongshu.com',
];

/**
 * A pattern with a dot names a site: it matches that domain and its
 * subdomains only, so "x.com" does not claim netflix.com or dropbox.com. A
 * bare word ("jira") matches anywhere in the domain.
 */
export function siteMatches(domain: string, pattern: string): boolean {
  if (!pattern.includes('.')) return domain.includes(pattern);
  return domain === pattern || domain.endsWith(`.${pattern}`);
}

/** True when the domain is a blacklisted one or lies below one; blank entries match nothing. */
export function isBlacklistedDomain(domain: string, blacklist: readonly string[]): boolean {
  return blacklist.some((entry) => entry.trim() !== '' && (domain === entry || domain.endsWith(`.${entry}`)));
}

/** The built-in category a site belongs to, or null when it has none worth showing. */
export function siteCategory(domain: string): Category | null {
  const id = matchRuleCategory('', domain);
  if (id === 'other') return null;
  return DEFAULT_CATEGORIES.find((c) => c.categoryId === id) ?? null;
}

export interface Highlight {
  key: 'reports.analysisTopDomain' | 'reports.analysisTopPage' | 'reports.analysisVisitDepth' | 'reports.analysisFocusMix';
  values: Record<string, string | number>;
}

export interface SiteAnalysis {
  totalSeconds: number;
  totalVisits: number;
  domainCount: number;
  pageCount: number;
  topDomain: DomainStat | null;
  topPage: PageStat | null;
  topDomainShare: number;
  averageVisitSeconds: number;
  focusShare: number;
  distractionShare: number;
  highlights: Highlight[];
}

const share = (part: number, total: number) => (total > 0 ? (part / total) * 100 : 0);

export function analyzeSites(
  domains: readonly DomainStat[],
  pages: readonly PageStat[],
  formatDuration: (seconds: number) => string,
): SiteAnalysis {
  const totalSeconds = domains.reduce((sum, d) => sum + d.durationSeconds, 0);
  const totalVisits = domains.reduce((sum, d) => sum + d.visitCount, 0);
  const topDomain = domains[0] ?? null;
  const topPage = pages[0] ?? null;
  const secondsMatching = (patterns: readonly string[]) =>
    domains.filter((d) => patterns.some((p) => siteMatches(d.urlDomain, p))).reduce((sum, d) => sum + d.durationSeconds, 0);

  const topDomainShare = topDomain ? share(topDomain.durationSeconds, totalSeconds) : 0;
  const averageVisitSeconds = totalVisits > 0 ? totalSeconds / totalVisits : 0;
  const focusShare = share(secondsMatching(FOCUS_SITE_PATTERNS), totalSeconds);
  const distractionShare = share(secondsMatching(DISTRACTION_SITE_PATTERNS), totalSeconds);

  const highlights: Highlight[] = [];
  if (topDomain) {
    highlights.push({
      key: 'reports.analysisTopDomain',
      values: { domain: topDomain.urlDomain, share: Math.round(topDomainShare), duration: formatDuration(topDomain.durationSeconds) },
    });
  }
  if (topPage) {
    highlights.push({
      key: 'reports.analysisTopPage',
      values: { page: topPage.pageTitle, domain: topPage.urlDomain, duration: formatDuration(topPage.durationSeconds) },
    });
  }
  if (totalVisits > 0) {
    highlights.push({
      key: 'reports.analysisVisitDepth',
      values: { avg: formatDuration(Math.round(averageVisitSeconds)), visits: totalVisits },
    });
  }
  if (focusShare > 0 || distractionShare > 0) {
    highlights.push({
      key: 'reports.analysisFocusMix',
      values: { focus: Math.round(focusShare), distract: Math.round(distractionShare) },
    });
  }

  return {
    totalSeconds,
    totalVisits,
    domainCount: domains.length,
    pageCount: pages.length,
    topDomain,
    topPage,
    topDomainShare,
    averageVisitSeconds,
    focusShare,
    distractionShare,
    highlights,
  };
}
