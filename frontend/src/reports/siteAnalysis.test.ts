import { describe, expect, it } from 'vitest';
import { formatDuration } from '@/lib/utils';
import { analyzeSites, DISTRACTION_SITE_PATTERNS, FOCUS_SITE_PATTERNS, isBlacklistedDomain, siteCategory, siteMatches } from './siteAnalysis';
import type { DomainStat, PageStat } from './types';

const domain = (urlDomain: string, durationSeconds: number, visitCount = 1): DomainStat => ({
  urlDomain, pageTitle: null, durationSeconds, visitCount,
});
const page = (urlDomain: string, pageTitle: string, durationSeconds: number, visitCount = 1): PageStat => ({
  urlDomain, pageTitle, durationSeconds, visitCount,
});

describe('site patterns', () => {
  it('holds thirteen focus and eleven distraction entries', () => {
    expect(FOCUS_SITE_PATTERNS).toHaveLength(13);
    expect(DISTRACTION_SITE_PATTERNS).toHaveLength(11);
  });

  it.each([
    ['x.com', 'x.com', true],
    ['mobile.x.com', 'x.com', true],
    ['netflix.com', 'x.com', false],
    ['dropbox.com', 'x.com', false],
    ['gist.github.com', 'github.com', true],
    ['notgithub.com', 'github.com', false],
    ['company.jira.example', 'jira', true],
    ['YouTube.com', 'youtube.com', false],
  ])('%s against %s: %s', (d, p, hit) => {
    expect(siteMatches(d, p)).toBe(hit);
  });

  it.each([
    ['docs.example.org', ['example.org'], true],
    ['example.org', ['example.org'], true],
    ['myexample.org', ['example.org'], false],
    ['example.org', [''], false],
    ['example.org', ['  '], false],
    ['', [''], false],
    ['news.site', ['', 'site'], true],
  ])('%s with blacklist %j: %s', (d, list, marked) => {
    expect(isBlacklistedDomain(d, list)).toBe(marked);
  });

  it('finds the built-in category of a site', () => {
    expect(siteCategory('github.com')?.categoryId).toBe('development');
    expect(siteCategory('example.org')).toBeNull();
  });
});

describe('site analysis', () => {
  it('is empty for empty lists', () => {
    const a = analyzeSites([], [], formatDuration);
    expect(a).toMatchObject({ totalSeconds: 0, totalVisits: 0, domainCount: 0, pageCount: 0, topDomain: null, topPage: null, highlights: [] });
  });

  it('sums the lists and writes the four highlights in order', () => {
    const domains = [domain('github.com', 3600, 4), domain('www.youtube.com', 1800, 2), domain('netflix.com', 1800, 2)];
    const pages = [page('github.com', 'Pull requests', 1500, 3), page('www.youtube.com', 'Video', 900)];
    const a = analyzeSites(domains, pages, formatDuration);
    expect(a).toMatchObject({ totalSeconds: 7200, totalVisits: 8, domainCount: 3, pageCount: 2, topDomainShare: 50, averageVisitSeconds: 900 });
    expect(a.focusShare).toBe(50);
    expect(a.distractionShare).toBe(25); // netflix.com is not x.com
    expect(a.highlights).toEqual([
      { key: 'reports.analysisTopDomain', values: { domain: 'github.com', share: 50, duration: '1h 0m' } },
      { key: 'reports.analysisTopPage', values: { page: 'Pull requests', domain: 'github.com', duration: '25m' } },
      { key: 'reports.analysisVisitDepth', values: { avg: '15m', visits: 8 } },
      { key: 'reports.analysisFocusMix', values: { focus: 50, distract: 25 } },
    ]);
  });

  it('keeps the top-domain sentence with share 0 when no time was counted', () => {
    const a = analyzeSites([domain('example.org', 0, 3)], [], formatDuration);
    expect(a.topDomainShare).toBe(0);
    expect(a.averageVisitSeconds).toBe(0);
    expect(a.highlights.map((h) => h.key)).toEqual(['reports.analysisTopDomain', 'reports.analysisVisitDepth']);
    expect(a.highlights[0].values.share).toBe(0);
  });

  it('counts a site in both shares when it matches both lists', () => {
    // "jira" is a bare word, so a jira page hosted on a distraction site counts in both.
    const a = analyzeSites([domain('jira.reddit.com', 600), domain('example.org', 600)], [], formatDuration);
    expect([a.focusShare, a.distractionShare]).toEqual([50, 50]);
  });
});
