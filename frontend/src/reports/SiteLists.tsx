// The lists of sites and pages, and the websites tab that sums up one day's browsing.
import { useMemo } from 'react';
import { Globe, ShieldOff, Sparkles } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { DomainFavicon } from '@/components/DomainFavicon';
import { EmptyState } from '@/components/ui/feedback';
import { useCategoryDisplayName } from '@/classification/useCategoryDisplayName';
import { formatDuration } from '@/lib/utils';
import { useUiStore } from '@/stores/ui';
import { Section, StatCard } from './parts';
import { analyzeSites, isBlacklistedDomain, siteCategory } from './siteAnalysis';
import type { DomainStat, PageStat } from './types';

function TrackingDisabled() {
  const { t } = useTranslation();
  return (
    <EmptyState
      icon={ShieldOff}
      title={t('dashboard.urlTrackingDisabled')}
      description={t('dashboard.urlTrackingDisabledHint')}
      testId="url-tracking-disabled"
    />
  );
}

function Figures({ seconds, visits }: { seconds: number; visits: number }) {
  const { t } = useTranslation();
  return (
    <div className="flex shrink-0 flex-col items-end text-right">
      <span className="text-sm font-medium tabular-nums">{formatDuration(seconds)}</span>
      <span className="text-xs text-muted-foreground tabular-nums">{t('dashboard.visits', { count: visits })}</span>
    </div>
  );
}

function Rank({ n }: { n: number }) {
  return <span className="w-7 shrink-0 text-xs font-semibold text-muted-foreground tabular-nums">#{n}</span>;
}

// A list taller than its box scrolls inside it; it is a tab stop of its own so
// that the keyboard can scroll it too, and is named after its section.
const SCROLLING_LIST = '-mx-2 flex max-h-96 flex-col overflow-y-auto rounded-xl focus-visible:outline-2 focus-visible:outline-ring';

export function DomainList({ items, label }: { items: readonly DomainStat[]; label: string }) {
  const { t } = useTranslation();
  const settings = useUiStore((s) => s.settings);
  const displayName = useCategoryDisplayName();
  if (!settings.recordUrl) return <TrackingDisabled />;
  if (items.length === 0) {
    return <EmptyState icon={Globe} title={t('dashboard.noWebsiteData')} description={t('dashboard.noWebsiteDataHint')} testId="no-website-data" />;
  }
  return (
    <ul className={SCROLLING_LIST} tabIndex={0} aria-label={label} data-testid="domain-list">
      {items.map((d, i) => {
        const category = siteCategory(d.urlDomain);
        return (
          <li key={d.urlDomain} className="flex items-center gap-3 rounded-xl px-2 py-2 hover:bg-muted/40" data-testid="domain-row">
            <Rank n={i + 1} />
            <DomainFavicon domain={d.urlDomain} size={16} />
            <div className="flex min-w-0 flex-1 items-center gap-2">
              <span className="truncate text-sm" data-testid="domain-name" title={d.urlDomain}>
                {d.urlDomain}
              </span>
              {isBlacklistedDomain(d.urlDomain, settings.blacklistedDomains) && (
                <ShieldOff className="h-3.5 w-3.5 shrink-0 text-muted-foreground" data-testid="blacklist-marker" />
              )}
              {category && (
                <span
                  className="shrink-0 rounded-full px-2 py-0.5 text-[11px] font-medium"
                  style={{ backgroundColor: `${category.color}33` }}
                  data-testid="site-category"
                >
                  {displayName(category)}
                </span>
              )}
            </div>
            <Figures seconds={d.durationSeconds} visits={d.visitCount} />
          </li>
        );
      })}
    </ul>
  );
}

export function PageList({ items, label }: { items: readonly PageStat[]; label: string }) {
  const { t } = useTranslation();
  const recordUrl = useUiStore((s) => s.settings.recordUrl);
  if (!recordUrl) return <TrackingDisabled />;
  if (items.length === 0) {
    return <EmptyState icon={Globe} title={t('reports.noPageData')} description={t('reports.noPageDataDesc')} testId="no-page-data" />;
  }
  return (
    <ul className={SCROLLING_LIST} tabIndex={0} aria-label={label} data-testid="page-list">
      {items.map((p, i) => (
        <li key={`${p.urlDomain}\u0000${p.pageTitle}`} className="flex items-center gap-3 rounded-xl px-2 py-2 hover:bg-muted/40" data-testid="page-row">
          <Rank n={i + 1} />
          <DomainFavicon domain={p.urlDomain} size={16} />
          <div className="min-w-0 flex-1">
            <div className="line-clamp-2 break-words text-sm" data-testid="page-title" title={p.pageTitle}>
              {p.pageTitle}
            </div>
            <div className="truncate text-xs text-muted-foreground" title={p.urlDomain}>
              {p.urlDomain}
            </div>
          </div>
          <Figures seconds={p.durationSeconds} visits={p.visitCount} />
        </li>
      ))}
    </ul>
  );
}

export function WebsitesTab({ domains, pages }: { domains: readonly DomainStat[]; pages: readonly PageStat[] }) {
  const { t } = useTranslation();
  const analysis = useMemo(() => analyzeSites(domains, pages, formatDuration), [domains, pages]);
  return (
    <div className="flex flex-col gap-4" data-testid="reports-websites">
      <div className="grid grid-cols-1 gap-3 @min-[40rem]:grid-cols-4">
        <StatCard icon={Globe} label={t('reports.analysisTotalWebTime')} value={formatDuration(analysis.totalSeconds)} testId="web-total-time" />
        <StatCard icon={Globe} label={t('reports.analysisDomainCount')} value={analysis.domainCount} testId="web-domain-count" />
        <StatCard icon={Globe} label={t('reports.analysisPageCount')} value={analysis.pageCount} testId="web-page-count" />
        <StatCard icon={Globe} label={t('reports.analysisVisitCount')} value={analysis.totalVisits} testId="web-visit-count" />
      </div>
      <Section icon={Sparkles} title={t('reports.analysisTitle')} testId="web-analysis">
        {analysis.highlights.length === 0 ? (
          <EmptyState icon={Sparkles} title={t('reports.analysisEmpty')} description={t('reports.analysisEmptyDesc')} testId="analysis-empty" />
        ) : (
          <ul className="flex flex-col gap-2">
            {analysis.highlights.map((h) => (
              <li key={h.key} className="rounded-xl border border-border/50 bg-muted/30 px-4 py-3 text-sm leading-relaxed" data-testid="analysis-highlight">
                {t(h.key, h.values)}
              </li>
            ))}
          </ul>
        )}
      </Section>
      <Section icon={Globe} title={t('dashboard.topWebsites')} testId="web-domains">
        <DomainList items={domains} label={t('dashboard.topWebsites')} />
      </Section>
      <Section icon={Globe} title={t('reports.topPages')} testId="web-pages">
        <PageList items={pages} label={t('reports.topPages')} />
      </Section>
    </div>
  );
}

/** The ten longest-visited sites and pages of a report's span, each list only when it has entries. */
export function TopSites({
  domains, pages, domainsTitle, pagesTitle, testIdPrefix,
}: {
  domains: readonly DomainStat[];
  pages: readonly PageStat[];
  domainsTitle: string;
  pagesTitle: string;
  testIdPrefix: string;
}) {
  return (
    <>
      {domains.length > 0 && (
        <Section icon={Globe} title={domainsTitle} testId={`${testIdPrefix}-domains`}>
          <DomainList items={domains.slice(0, 10)} label={domainsTitle} />
        </Section>
      )}
      {pages.length > 0 && (
        <Section icon={Globe} title={pagesTitle} testId={`${testIdPrefix}-pages`}>
          <PageList items={pages.slice(0, 10)} label={pagesTitle} />
        </Section>
      )}
    </>
  );
}
