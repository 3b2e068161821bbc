// A weekly or monthly report comes with the site statistics of its span.
import { invoke } from '@/lib/bridge';
import type { DomainStat, PageStat } from './types';

export interface ReportWithSites<R> {
  report: R;
  domains: DomainStat[];
  pages: PageStat[];
}

const noList = (): [] => [];

/**
 * Waits for a report and asks for the domain and page statistics from start
 * to end ("yyyy-MM-dd") beside it; a site list that fails counts as empty,
 * while a failing report fails the whole.
 */
export async function withSiteStats<R>(report: Promise<R>, start: string, end: string): Promise<ReportWithSites<R>> {
  const [r, domains, pages] = await Promise.all([
    report,
    invoke<DomainStat[] | null>('get_domain_stats_range', { startDate: start, endDate: end }).catch(noList),
    invoke<PageStat[] | null>('get_page_stats_range', { startDate: start, endDate: end }).catch(noList),
  ]);
  return { report: r, domains: domains ?? [], pages: pages ?? [] };
}
