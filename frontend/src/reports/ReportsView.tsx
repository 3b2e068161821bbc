// The reports page: weekly, monthly and custom-range reports and the websites tab.
import { useState } from 'react';
import { Globe } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { useDashboardData } from '@/dashboard/useDashboardData';
import { tabListProps, tabPanelProps, tabProps } from '@/components/ui/tabs';
import { cn } from '@/lib/utils';
import { CustomTab, useCustomReport } from './CustomTab';
import { MonthlyTab, useMonthlyReport } from './MonthlyTab';
import { WebsitesTab } from './SiteLists';
import { WeeklyTab, useWeeklyReport } from './WeeklyTab';

export type ReportsTab = 'weekly' | 'monthly' | 'custom' | 'websites';

const TAB_IDS = { tab: 'reports-tab', panel: 'reports-panel' };

const TABS: { key: ReportsTab; label: string }[] = [
  { key: 'weekly', label: 'reports.weeklyTab' },
  { key: 'monthly', label: 'reports.monthlyTab' },
  { key: 'custom', label: 'reports.customTab' },
  { key: 'websites', label: 'reports.websitesTab' },
];

export function ReportsView() {
  const { t } = useTranslation();
  const [tab, setTab] = useState<ReportsTab>('weekly');
  const weekly = useWeeklyReport(tab === 'weekly');
  const monthly = useMonthlyReport(tab === 'monthly');
  const custom = useCustomReport();
  // The day's site lists, with the dashboard's loading and status polling
  // running while the view is shown, whatever the tab.
  const sites = useDashboardData();

  return (
    <div className="h-full overflow-y-auto p-6" data-testid="view-reports">
      {/* Columns by the page's own width, not the window's: the sidebar takes a good part of it. */}
      <div className="@container mx-auto flex max-w-3xl flex-col gap-5">
        <header className="flex flex-col gap-1">
          <h1 id="reports-title" className="text-2xl font-semibold">{t('reports.reportsTitle')}</h1>
          <p className="text-sm text-muted-foreground">{t('reports.reportsDesc')}</p>
        </header>
        <div {...tabListProps<ReportsTab>(setTab)} aria-labelledby="reports-title" className="grid grid-cols-4 gap-1 rounded-2xl border border-border/50 bg-muted/40 p-1">
          {TABS.map(({ key, label }) => (
            <button
              key={key}
              type="button"
              {...tabProps(key, tab, TAB_IDS)}
              data-testid={`reports-tab-${key}`}
              onClick={() => setTab(key)}
              className={cn(
                'inline-flex items-center justify-center gap-1.5 rounded-xl px-3 py-2 text-sm font-medium text-muted-foreground transition-colors hover:text-foreground',
                tab === key && 'bg-primary/15 text-primary shadow-sm hover:text-primary',
              )}
            >
              {key === 'websites' && <Globe className="h-4 w-4" aria-hidden="true" />}
              <span className="truncate" title={t(label)}>
                {t(label)}
              </span>
            </button>
          ))}
        </div>
        <div {...tabPanelProps(tab, TAB_IDS)} className="rounded-2xl focus-visible:outline-2 focus-visible:outline-offset-4 focus-visible:outline-ring" data-testid="reports-panel">
          {tab === 'weekly' && <WeeklyTab state={weekly} />}
          {tab === 'monthly' && <MonthlyTab state={monthly} />}
          {tab === 'custom' && <CustomTab state={custom} />}
          {tab === 'websites' && <WebsitesTab domains={sites.domainStats} pages={sites.pageStats} />}
        </div>
      </div>
    </div>
  );
}
