// The report of a span of days the user picks.
import { useCallback, useEffect, useRef, useState } from 'react';
import { addDays } from 'date-fns';
import { Calendar, Clock, Loader2, TrendingUp, Zap } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { EmptyState } from '@/components/ui/feedback';
import { invoke, isInDesktopShell } from '@/lib/bridge';
import { useRestoresImported } from '@/sync/syncStore';
import { errorText, formatDuration, localDateText } from '@/lib/utils';
import { checkCustomRange } from './dates';
import { createLatestGate } from './latest';
import { AppRanking, scorePercent, StatCard } from './parts';
import type { CustomRangeReport } from './types';

export interface CustomState {
  start: string;
  end: string;
  today: string;
  report: CustomRangeReport | null;
  loading: boolean;
  error: string | null;
  setStart: (text: string) => void;
  setEnd: (text: string) => void;
  query: () => Promise<void>;
}

const PROBLEM_KEYS = {
  invalid: 'reports.customDateInvalid',
  order: 'reports.customDateError',
  tooLong: 'reports.customDateRangeMax',
} as const;

export function useCustomReport(): CustomState {
  const { t } = useTranslation();
  const [today] = useState(() => localDateText(new Date()));
  const [start, setStart] = useState(() => localDateText(addDays(new Date(), -29)));
  const [end, setEnd] = useState(today);
  const [report, setReport] = useState<CustomRangeReport | null>(null);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const gate = useRef(createLatestGate());

  useEffect(() => {
    const g = gate.current;
    return () => g.cancel();
  }, []);

  // The days of the report on screen.
  const shown = useRef<{ start: string; end: string } | null>(null);
  const ask = useCallback(async (from: string, to: string) => {
    if (!isInDesktopShell()) return;
    const problem = checkCustomRange(from, to);
    if (problem) {
      gate.current.cancel();
      setLoading(false);
      setError(t(PROBLEM_KEYS[problem]));
      return;
    }
    const current = gate.current.begin();
    setError(null);
    setLoading(true);
    try {
      const r = await invoke<CustomRangeReport>('get_custom_range_report', { startDate: from, endDate: to });
      if (current()) {
        setReport(r);
        shown.current = { start: from, end: to };
      }
    } catch (e) {
      if (current()) setError(errorText(e));
    } finally {
      if (current()) setLoading(false);
    }
  }, [t]);
  const query = useCallback(() => ask(start, end), [ask, start, end]);

  // This report is asked for by the user: once a restore has brought rows in,
  // the one on screen is asked again for its own days (not for dates being
  // edited in the fields), and none is asked for when none was shown.
  const restores = useRestoresImported();
  const restoresSeen = useRef(restores);
  useEffect(() => {
    if (restoresSeen.current === restores) return;
    restoresSeen.current = restores;
    if (shown.current) void ask(shown.current.start, shown.current.end);
  }, [restores, ask]);

  return { start, end, today, report, loading, error, setStart, setEnd, query };
}

function DateField({
  label, value, min, max, onChange, testId,
}: {
  label: string;
  value: string;
  min?: string;
  max?: string;
  onChange: (text: string) => void;
  testId: string;
}) {
  return (
    <label className="flex min-w-0 flex-1 flex-col gap-1.5 text-sm">
      <span className="text-muted-foreground">{label}</span>
      <input
        type="date"
        value={value}
        min={min}
        max={max}
        data-testid={testId}
        onChange={(e) => onChange(e.target.value)}
        className="h-10 rounded-xl border border-input bg-background/60 px-3 text-foreground outline-none focus-visible:ring-2 focus-visible:ring-ring"
      />
    </label>
  );
}

export function CustomTab({ state }: { state: CustomState }) {
  const { t } = useTranslation();
  const r = state.report;
  return (
    <div className="flex flex-col gap-4" data-testid="reports-custom">
      <section className="surface flex flex-col gap-3 p-5">
        <div className="flex flex-wrap items-end gap-3">
          <DateField label={t('reports.customStart')} value={state.start} max={state.end || undefined} onChange={state.setStart} testId="custom-start" />
          <DateField
            label={t('reports.customEnd')}
            value={state.end}
            min={state.start || undefined}
            max={state.today}
            onChange={state.setEnd}
            testId="custom-end"
          />
          <button
            type="button"
            data-testid="custom-query"
            disabled={state.loading}
            onClick={() => void state.query()}
            className="inline-flex h-10 items-center gap-2 rounded-xl bg-primary px-5 text-sm font-medium text-primary-foreground hover:bg-primary/90 disabled:opacity-60"
          >
            {state.loading && <Loader2 className="h-4 w-4 animate-spin" />}
            {t('reports.customQuery')}
          </button>
        </div>
        {state.error && (
          <p className="text-sm text-destructive" data-testid="custom-error">
            {state.error}
          </p>
        )}
      </section>
      {r ? (
        <div className="flex flex-col gap-4" data-testid="custom-report">
          <div className="grid grid-cols-1 gap-3 @lg:grid-cols-3">
            <StatCard icon={Clock} label={t('reports.totalActive')} value={formatDuration(r.totalActiveSec)} testId="custom-active" />
            <StatCard icon={Zap} accent label={t('reports.totalFocus')} value={formatDuration(r.totalFocusSec)} testId="custom-focus" />
            <StatCard icon={TrendingUp} label={t('reports.efficiencyScore')} value={`${scorePercent(r.productivityScore)}%`} testId="custom-score" />
          </div>
          {r.topApps.length > 0 && <AppRanking apps={r.topApps} withIcons />}
        </div>
      ) : (
        !state.loading && (
          <section className="surface">
            <EmptyState icon={Calendar} title={t('reports.customNoData')} description={t('reports.customNoDataDesc')} testId="custom-empty" />
          </section>
        )
      )}
    </div>
  );
}
