import { useEffect, useMemo, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { Globe, Search } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { AppIcon } from '@/components/AppIcon';
import { Modal } from '@/components/ui/overlay';
import { tabListProps, tabProps } from '@/components/ui/tabs';
import { invoke } from '@/lib/bridge';
import { cn } from '@/lib/utils';
import {
  buildSuggestions, filterSuggestions, formatUsage, normalizeDomain, normalizeProcess, ruleKey, utcDate, type Suggestion,
} from './logic';
import type { DomainStat, FocusMatchType, FocusRule, TopApp } from './types';

export type PickerMode = 'block' | 'allow';
export interface PickedRule {
  pattern: string;
  matchType: FocusMatchType;
}

export const PICKER_DAYS = 7;

interface Props {
  mode: PickerMode;
  /** The current rules of the dialog's list. */
  rules: readonly FocusRule[];
  /** Adds the chosen rules; the dialog closes once it has finished. */
  onAdd: (items: PickedRule[]) => Promise<void>;
  onClose: () => void;
}

/** Dialog that picks focus rules from the last week's applications and sites, or takes a typed name. */
export function FocusRulePicker({ mode, rules, onAdd, onClose }: Props) {
  const { t } = useTranslation();
  const k = 'settings.focus.rules';
  const [tab, setTab] = useState<'recent' | 'manual'>('recent');
  const [suggestions, setSuggestions] = useState<Suggestion[]>([]);
  const [loading, setLoading] = useState(true);
  const [chosen, setChosen] = useState<Set<string>>(() => new Set());
  const [search, setSearch] = useState('');
  const [manualText, setManualText] = useState('');
  const [manualType, setManualType] = useState<FocusMatchType>('process');
  const [adding, setAdding] = useState(false);
  const manualInput = useRef<HTMLInputElement>(null);

  const existing = useMemo(() => new Set(rules.map((r) => ruleKey(r.matchType, r.pattern))), [rules]);
  const existingRef = useRef(existing);
  existingRef.current = existing;

  useEffect(() => {
    setTab('recent');
    setChosen(new Set());
    setSearch('');
    setManualText('');
    setManualType('process');
    setLoading(true);
    let alive = true;
    const now = Date.now();
    const range = { startDate: utcDate(now, PICKER_DAYS - 1), endDate: utcDate(now) };
    void Promise.all([
      invoke<TopApp[]>('get_top_apps_range', { ...range, limit: 60 }).catch(() => []),
      invoke<DomainStat[]>('get_domain_stats_range', range).catch(() => []),
    ]).then(([apps, domains]) => {
      if (!alive) return;
      setSuggestions(
        buildSuggestions(Array.isArray(apps) ? apps : [], Array.isArray(domains) ? domains : [], existingRef.current),
      );
      setLoading(false);
    });
    return () => {
      alive = false;
    };
  }, [mode]);

  useEffect(() => {
    if (tab === 'manual') manualInput.current?.focus();
  }, [tab]);

  const visible = filterSuggestions(suggestions, search);

  const toggle = (key: string) =>
    setChosen((prev) => {
      const next = new Set(prev);
      if (next.has(key)) next.delete(key);
      else next.add(key);
      return next;
    });

  const hand = async (items: PickedRule[]) => {
    setAdding(true);
    try {
      await onAdd(items);
    } finally {
      setAdding(false);
    }
    onClose();
  };

  const addChosen = () => {
    if (chosen.size === 0 || adding) return;
    void hand(suggestions.filter((s) => chosen.has(s.key)).map((s) => ({ pattern: s.pattern, matchType: s.kind })));
  };

  const manualBlank = manualText.trim() === '';
  const addManual = () => {
    if (manualBlank || adding) return;
    const pattern = manualType === 'domain' ? normalizeDomain(manualText) : normalizeProcess(manualText);
    if (!pattern) return;
    if (existing.has(ruleKey(manualType, pattern))) {
      onClose();
      return;
    }
    void hand([{ pattern, matchType: manualType }]);
  };

  const tabButton = (key: 'recent' | 'manual', label: string) => (
    <button
      type="button"
      {...tabProps(key, tab)}
      data-testid={`picker-tab-${key}`}
      onClick={() => setTab(key)}
      className={cn(
        'flex-1 rounded-lg px-3 py-1.5 text-sm transition',
        tab === key ? 'bg-card text-foreground shadow' : 'text-muted-foreground hover:text-foreground',
      )}
    >
      {label}
    </button>
  );

  // Rendered on the body: the settings cards blur their backdrop, which would
  // otherwise make them the frame of this full-window layer.
  return createPortal(
    <Modal onClose={onClose} testId="focus-rule-picker" className="flex max-w-lg flex-col gap-4">
      <div>
        <h2 className="text-lg font-semibold">
          {t(mode === 'block' ? `${k}.addBlock` : `${k}.addAllow`)}
        </h2>
        <p className="text-sm text-muted-foreground">{t(`${k}.picker.description`)}</p>
      </div>
      <div {...tabListProps<'recent' | 'manual'>(setTab)} className="flex gap-1 rounded-xl bg-muted/60 p-1">
        {tabButton('recent', t(`${k}.picker.tabRecent`))}
        {tabButton('manual', t(`${k}.picker.tabManual`))}
      </div>

      {tab === 'recent' ? (
        <div className="flex min-h-0 flex-col gap-2">
          <label className="flex items-center gap-2 rounded-xl border border-border bg-background/60 px-3 py-2">
            <Search className="h-4 w-4 text-muted-foreground" />
            <input
              data-testid="picker-search"
              value={search}
              onChange={(e) => setSearch(e.target.value)}
              placeholder={t(`${k}.picker.searchPlaceholder`)}
              className="flex-1 bg-transparent text-sm outline-none"
            />
          </label>
          <p className="text-xs text-muted-foreground">{t(`${k}.picker.rangeHint`, { days: PICKER_DAYS })}</p>
          <div className="-mx-1 max-h-80 min-h-32 overflow-y-auto px-1" data-testid="picker-list">
            {loading ? (
              <p className="py-8 text-center text-sm text-muted-foreground">{t('common.loading')}</p>
            ) : visible.length === 0 ? (
              <p className="py-8 text-center text-sm text-muted-foreground">{t(`${k}.picker.empty`)}</p>
            ) : (
              <ul className="flex flex-col gap-1">
                {visible.map((s) => (
                  <li key={s.key}>
                    <label
                      data-testid={`suggestion-${s.key}`}
                      className={cn(
                        'flex cursor-pointer items-center gap-3 rounded-xl px-3 py-2 hover:bg-muted/50',
                        chosen.has(s.key) && 'bg-primary/10',
                      )}
                    >
                      <input type="checkbox" checked={chosen.has(s.key)} onChange={() => toggle(s.key)} className="accent-[hsl(var(--primary))]" />
                      {s.kind === 'process' ? (
                        <AppIcon iconPath={s.iconPath} appName={s.label} size={24} />
                      ) : (
                        <span className="flex h-6 w-6 items-center justify-center rounded-lg bg-muted/60">
                          <Globe className="h-3.5 w-3.5 text-muted-foreground" />
                        </span>
                      )}
                      <span className="min-w-0 flex-1">
                        <span className="block truncate text-sm" title={s.label}>
                          {s.label}
                        </span>
                        <span className="block truncate text-xs text-muted-foreground" title={s.pattern}>
                          {s.pattern}
                        </span>
                      </span>
                      <span className="text-xs tabular-nums text-muted-foreground">{formatUsage(s.seconds)}</span>
                    </label>
                  </li>
                ))}
              </ul>
            )}
          </div>
        </div>
      ) : (
        <div className="flex flex-col gap-3">
          <div className="flex gap-2">
            {(['process', 'domain'] as const).map((type) => (
              <button
                key={type}
                type="button"
                data-testid={`picker-type-${type}`}
                aria-pressed={manualType === type}
                onClick={() => setManualType(type)}
                className={cn(
                  'rounded-lg border px-3 py-1.5 text-sm',
                  manualType === type ? 'border-primary bg-primary/15 text-primary' : 'border-border text-muted-foreground',
                )}
              >
                {t(type === 'process' ? `${k}.typeProcess` : `${k}.typeDomain`)}
              </button>
            ))}
          </div>
          <input
            ref={manualInput}
            data-testid="picker-manual-input"
            maxLength={256}
            value={manualText}
            onChange={(e) => setManualText(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === 'Enter') addManual();
            }}
            placeholder={t(manualType === 'process' ? `${k}.patternPlaceholderProcess` : `${k}.patternPlaceholderDomain`)}
            className="rounded-xl border border-border bg-background/60 px-3 py-2 text-sm"
          />
          <p className="text-xs text-muted-foreground">
            {t(manualType === 'process' ? `${k}.picker.hintProcess` : `${k}.picker.hintDomain`)}
          </p>
        </div>
      )}

      <div className="flex justify-end gap-2">
        <button type="button" data-testid="picker-cancel" onClick={onClose} className="rounded-xl border border-border px-4 py-2 text-sm">
          {t('common.cancel')}
        </button>
        {tab === 'recent' ? (
          <button
            type="button"
            data-testid="picker-add"
            disabled={chosen.size === 0 || adding}
            onClick={addChosen}
            className="rounded-xl bg-primary px-4 py-2 text-sm text-primary-foreground disabled:opacity-50"
          >
            {t(`${k}.picker.addN`, { count: chosen.size })}
          </button>
        ) : (
          <button
            type="button"
            data-testid="picker-add"
            disabled={manualBlank || adding}
            onClick={addManual}
            className="rounded-xl bg-primary px-4 py-2 text-sm text-primary-foreground disabled:opacity-50"
          >
            {t(`${k}.picker.addOne`)}
          </button>
        )}
      </div>
    </Modal>,
    document.body,
  );
}
