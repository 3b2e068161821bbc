// The domain and page statistics of the date selected in the top bar, which
// the websites tab sums up. They are requested again whenever that date
// changes; an answer for a date that is no longer selected is dropped.
import { useEffect, useRef, useState } from 'react';
import { invoke, isInDesktopShell } from '@/lib/bridge';
import { useUiStore } from '@/stores/ui';
import { localDateText } from './dates';
import { createLatestGate } from './latest';
import type { DomainStat, PageStat } from './types';

export function useDaySiteStats(): { domainStats: DomainStat[]; pageStats: PageStat[] } {
  const selectedDate = useUiStore((s) => s.selectedDate);
  const date = localDateText(selectedDate);
  const [domainStats, setDomainStats] = useState<DomainStat[]>([]);
  const [pageStats, setPageStats] = useState<PageStat[]>([]);
  const domainGate = useRef(createLatestGate());
  const pageGate = useRef(createLatestGate());

  useEffect(() => {
    if (!isInDesktopShell()) return;
    const domainsCurrent = domainGate.current.begin();
    const pagesCurrent = pageGate.current.begin();
    invoke<DomainStat[] | null>('get_domain_stats', { date }).then(
      (list) => domainsCurrent() && setDomainStats(list ?? []),
      (e) => console.error('获取域名统计失败:', e),
    );
    invoke<PageStat[] | null>('get_page_stats', { date }).then(
      (list) => pagesCurrent() && setPageStats(list ?? []),
      (e) => console.error('获取页面统计失败:', e),
    );
  }, [date]);

  useEffect(() => {
    const domains = domainGate.current;
    const pages = pageGate.current;
    return () => {
      domains.cancel();
      pages.cancel();
    };
  }, []);

  return { domainStats, pageStats };
}
