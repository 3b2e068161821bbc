import { useCallback, useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { Loader2, Pencil, Plus, Trash2, Zap } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import type { TFunction } from 'i18next';
import type { Category } from '@/classification/categories';
import { useCategoryDisplayName } from '@/classification/useCategoryDisplayName';
import { LoadError } from '@/components/ui/feedback';
import { gridKeyTarget } from '@/components/ui/roving';
import { invoke, isInDesktopShell } from '@/lib/bridge';
import { cn } from '@/lib/utils';
import { uuidv4 } from '@/lib/uuid';
import { formatScore } from './AddCategoryDialog';
import type { SettingsFrame } from './SettingsPage';
import { SettingsCard, Switch } from './parts';
import type { Rule } from './types';

type Draft = Partial<Rule>;

// The controls of a row, left to right: the switch, edit and delete.
const COLS = 3;

const BLANK_RULE: Draft = { matchType: 'process', pattern: '', categoryId: '', productivityScore: 0, enabled: true };

/**
 * A score as the slider can hold it: rules kept by older versions or restored
 * from elsewhere may carry one outside -1..1, which the native side refuses.
 */
export function sliderScore(v: number | undefined): number {
  const n = Number.isFinite(v) ? (v as number) : 0;
  return Math.min(1, Math.max(-1, n));
}

/** What the tab says when a save or a deletion failed, in the interface's language. */
export function ruleFailureText(e: unknown, action: 'save' | 'delete', t: TFunction): string {
  const raw = typeof e === 'string' ? e : e instanceof Error ? e.message : '';
  if (action === 'save' && raw.includes('FOREIGN KEY')) return t('settings.rules.categoryMissing');
  return t(action === 'save' ? 'settings.rules.saveFailed' : 'settings.rules.deleteFailed');
}

/** The rule a save sends, or null when the pattern is blank. */
export function ruleFromDraft(draft: Draft, newId: () => string): Rule | null {
  const pattern = (draft.pattern ?? '').trim();
  if (!pattern) return null;
  return {
    ruleId: draft.ruleId ?? newId(),
    matchType: draft.matchType ?? 'process',
    pattern,
    categoryId: draft.categoryId ?? '',
    productivityScore: sliderScore(draft.productivityScore),
    enabled: draft.enabled ?? true,
  };
}

function RuleEditor({
  initial, categories, onCancel, onSave,
}: {
  initial: Draft;
  categories: SettingsFrame['categories'];
  onCancel: () => void;
  onSave: (draft: Draft) => void;
}) {
  const { t } = useTranslation();
  const displayName = useCategoryDisplayName();
  const [draft, setDraft] = useState<Draft>(initial);
  const box = useRef<HTMLDivElement>(null);
  const score = sliderScore(draft.productivityScore);
  // The editor opens where the user asked for it: the keyboard goes straight to its first field.
  useEffect(() => {
    box.current?.querySelector<HTMLElement>('select, input')?.focus();
  }, []);
  return (
    <div
      ref={box}
      role="group"
      aria-label={t(initial.ruleId ? 'common.edit' : 'common.add')}
      className="flex flex-col gap-3 rounded-xl border border-primary/40 bg-primary/5 p-3"
      data-testid="rule-editor"
      onKeyDown={(e) => {
        if (e.key !== 'Escape') return;
        e.stopPropagation();
        onCancel();
      }}
    >
      <div className="grid grid-cols-2 gap-3">
        <label className="flex flex-col gap-1 text-xs">
          {t('settings.rules.matchType')}
          <select
            data-testid="rule-match-type"
            value={draft.matchType ?? 'process'}
            onChange={(e) => setDraft({ ...draft, matchType: e.target.value as Rule['matchType'] })}
            className="rounded-lg border border-border bg-card px-2 py-1.5 text-sm"
          >
            <option value="process">{t('settings.rules.typeProcess')}</option>
            <option value="domain">{t('settings.rules.typeDomain')}</option>
            <option value="title">{t('settings.rules.typeTitle')}</option>
          </select>
        </label>
        <label className="flex flex-col gap-1 text-xs">
          {t('settings.rules.category')}
          <select
            data-testid="rule-category"
            value={draft.categoryId ?? ''}
            onChange={(e) => setDraft({ ...draft, categoryId: e.target.value })}
            className="rounded-lg border border-border bg-card px-2 py-1.5 text-sm"
          >
            <option value="">{t('settings.rules.noneCategory')}</option>
            {categories.map((c) => (
              <option key={c.categoryId} value={c.categoryId}>
                {displayName(c)}
              </option>
            ))}
          </select>
        </label>
      </div>
      <label className="flex flex-col gap-1 text-xs">
        {t('settings.rules.pattern')}
        <input
          data-testid="rule-pattern"
          maxLength={256}
          value={draft.pattern ?? ''}
          onChange={(e) => setDraft({ ...draft, pattern: e.target.value })}
          placeholder={t('settings.rules.patternPlaceholder')}
          className="rounded-lg border border-border bg-background/60 px-2 py-1.5 text-sm"
        />
      </label>
      <label className="flex flex-col gap-1 text-xs">
        {t('settings.rules.score')} ({score.toFixed(1)})
        <input
          data-testid="rule-score"
          type="range"
          min={-1}
          max={1}
          step={0.1}
          value={score}
          onChange={(e) => setDraft({ ...draft, productivityScore: Math.round(Number(e.target.value) * 10) / 10 })}
        />
      </label>
      <div className="flex justify-end gap-2">
        <button type="button" onClick={onCancel} className="rounded-lg border border-border px-3 py-1.5 text-xs">
          {t('common.cancel')}
        </button>
        <button type="button" data-testid="rule-save" onClick={() => onSave(draft)} className="rounded-lg bg-primary px-3 py-1.5 text-xs text-primary-foreground">
          {t('common.save')}
        </button>
      </div>
    </div>
  );
}

export function RulesTab({ frame }: { frame: SettingsFrame }) {
  const { t } = useTranslation();
  const displayName = useCategoryDisplayName();
  const [rules, setRules] = useState<Rule[]>([]);
  const [loading, setLoading] = useState(false);
  const [adding, setAdding] = useState(false);
  const [editing, setEditing] = useState<string | null>(null);
  const [blankRule, setBlankRule] = useState<Draft>(BLANK_RULE);
  const [error, setError] = useState('');
  const [loadFailed, setLoadFailed] = useState(false);
  // The list is one tab stop: the control last focused in it (rule, column, and row for when the rule is gone).
  const [cursor, setCursor] = useState<{ ruleId: string; col: number; row: number } | null>(null);
  const grid = useRef<HTMLDivElement>(null);
  const addButton = useRef<HTMLButtonElement>(null);
  // Saving reloads the list behind a spinner and closing an editor removes it:
  // while the keyboard works in the list (or came from the add button), it
  // lands again where it was instead of on the page.
  const focusInList = useRef(false);
  const returnToAdd = useRef(false);

  // The cursor's rule; when it is gone (deleted), the rule now in its row; before any focus, the first rule.
  const rows = rules.filter((r) => r.ruleId !== editing);
  const tabStop = (() => {
    if (rows.length === 0) return null;
    if (!cursor) return { ruleId: rows[0].ruleId, col: 0 };
    if (rows.some((r) => r.ruleId === cursor.ruleId)) return cursor;
    return { ruleId: rows[Math.min(cursor.row, rows.length - 1)].ruleId, col: cursor.col };
  })();

  // The category choices are the stored categories: a rule may only name one
  // the database holds, whichever tab the settings page was opened on.
  const { setCategories } = frame;
  const loadCategories = useCallback(async () => {
    try {
      const list = await invoke<Category[]>('get_categories');
      if (Array.isArray(list) && list.length > 0) setCategories(list);
    } catch (e) {
      console.error('加载分类失败:', e);
    }
  }, [setCategories]);

  const loadRules = useCallback(async () => {
    if (!isInDesktopShell()) return;
    setLoading(true);
    try {
      const [list] = await Promise.all([invoke<Rule[]>('get_all_rules'), loadCategories()]);
      setRules(list);
      setLoadFailed(false);
    } catch (e) {
      console.error('加载规则失败:', e);
      setLoadFailed(true);
    } finally {
      setLoading(false);
    }
  }, [loadCategories]);

  useEffect(() => {
    void loadRules();
  }, [loadRules]);

  useEffect(() => {
    if (loading || adding || editing !== null) return;
    const at = document.activeElement;
    const lost = !at || at === document.body || !at.isConnected;
    if (lost && returnToAdd.current) addButton.current?.focus();
    else if (lost && focusInList.current && tabStop) {
      const row = [...(grid.current?.querySelectorAll<HTMLElement>('[data-rule-id]') ?? [])].find((r) => r.dataset.ruleId === tabStop.ruleId);
      row?.querySelector<HTMLElement>(`[data-rule-col="${tabStop.col}"]`)?.focus();
    }
    returnToAdd.current = false;
  });

  const openAdd = () => {
    returnToAdd.current = true;
    setAdding(true);
  };

  const onGridKey = (e: KeyboardEvent<HTMLDivElement>) => {
    const control = (e.target as HTMLElement).closest<HTMLElement>('[data-rule-col]');
    if (!control || e.altKey || e.metaKey) return;
    const rowEls = Array.from(grid.current?.querySelectorAll<HTMLElement>('[role=row][data-rule-id]') ?? []);
    const row = rowEls.findIndex((r) => r.contains(control));
    const next = gridKeyTarget(e.key, e.ctrlKey, { row, col: Number(control.dataset.ruleCol) }, rowEls.length, COLS);
    if (!next) return;
    e.preventDefault();
    rowEls[next.row]?.querySelector<HTMLElement>(`[data-rule-col="${next.col}"]`)?.focus();
  };

  const saveRule = async (rule: Rule) => {
    setError('');
    try {
      const exists = rules.some((r) => r.ruleId === rule.ruleId);
      await invoke(exists ? 'update_rule' : 'add_rule', { rule });
      await loadRules();
      setAdding(false);
      setEditing(null);
      setBlankRule({ ...BLANK_RULE });
    } catch (e) {
      console.error('保存规则失败:', e);
      setError(ruleFailureText(e, 'save', t));
    }
  };

  const saveDraft = (draft: Draft) => {
    const rule = ruleFromDraft(draft, uuidv4);
    if (rule) void saveRule(rule);
  };

  const removeRule = async (ruleId: string) => {
    setError('');
    try {
      await invoke('delete_rule', { ruleId });
      await loadRules();
    } catch (e) {
      console.error('删除规则失败:', e);
      setError(ruleFailureText(e, 'delete', t));
    }
  };

  if (loading) {
    return (
      <div className="flex justify-center py-16" data-testid="settings-tab-rules">
        <Loader2 className="h-6 w-6 animate-spin text-primary" />
      </div>
    );
  }


  const categoryLabel = (id: string) => {
    const c = frame.categories.find((x) => x.categoryId === id);
    return c ? displayName(c) : id;
  };

  return (
    <div data-testid="settings-tab-rules">
      <SettingsCard
        icon={Zap}
        title={t('settings.rules.title')}
        description={t('settings.rules.description')}
        action={
          <button
            type="button"
            ref={addButton}
            data-testid="add-rule"
            onClick={openAdd}
            className="inline-flex items-center gap-1 rounded-lg bg-primary px-3 py-1.5 text-xs text-primary-foreground"
          >
            <Plus className="h-3.5 w-3.5" />
            {t('common.add')}
          </button>
        }
      >
        {error && (
          <p role="alert" data-testid="rule-error" className="rounded-lg bg-destructive/10 px-3 py-2 text-xs text-destructive">
            {error}
          </p>
        )}
        {adding && <RuleEditor initial={blankRule} categories={frame.categories} onCancel={() => setAdding(false)} onSave={saveDraft} />}
        {rules.length === 0 && !adding && loadFailed && <LoadError size="sm" onRetry={() => void loadRules()} testId="rules-load-error" />}
        {rules.length === 0 && !adding && !loadFailed && <p className="text-sm text-muted-foreground">{t('settings.rules.empty')}</p>}
        {rules.length > 0 && (
          <div
            ref={grid}
            role="grid"
            aria-label={t('settings.rules.title')}
            className="flex flex-col gap-2"
            data-testid="rule-list"
            onKeyDown={onGridKey}
            onFocus={(e) => {
              focusInList.current = true;
              const control = (e.target as HTMLElement).closest<HTMLElement>('[data-rule-col]');
              const row = control?.closest<HTMLElement>('[data-rule-id]');
              if (control && row) setCursor({ ruleId: row.dataset.ruleId!, col: Number(control.dataset.ruleCol), row: Number(row.dataset.row) });
            }}
            onBlur={(e) => {
              if (e.relatedTarget instanceof Node && !e.currentTarget.contains(e.relatedTarget)) focusInList.current = false;
            }}
          >
            {rules.map((r, index) => {
              if (editing === r.ruleId) {
                return (
                  <div key={r.ruleId} role="row">
                    <div role="gridcell">
                      <RuleEditor initial={r} categories={frame.categories} onCancel={() => setEditing(null)} onSave={saveDraft} />
                    </div>
                  </div>
                );
              }
              const stop = tabStop?.ruleId === r.ruleId ? tabStop.col : -1;
              const control = (col: number) => ({ 'data-rule-col': col, tabIndex: stop === col ? 0 : -1 });
              return (
                // The pattern keeps a line of its own width; when the row cannot hold it beside the
                // rest, the category, the score and the buttons go to a second line.
                <div key={r.ruleId} role="row" data-rule-id={r.ruleId} data-row={index} className="flex flex-wrap items-center gap-x-3 gap-y-1 rounded-xl border border-border/50 px-3 py-2" data-testid={`rule-${r.ruleId}`}>
                  <span role="gridcell" className="shrink-0 rounded bg-muted px-1.5 py-0.5 text-[10px]">{r.matchType}</span>
                  <span role="gridcell" className="min-w-0 flex-[1_1_10rem] truncate text-sm" data-testid="rule-row-pattern" title={r.pattern}>
                    {r.pattern}
                  </span>
                  {r.categoryId && (
                    <span role="gridcell" className="min-w-0 max-w-[40%] truncate text-xs text-muted-foreground" data-testid="rule-row-category" title={categoryLabel(r.categoryId)}>
                      {categoryLabel(r.categoryId)}
                    </span>
                  )}
                  <span
                    role="gridcell"
                    className={cn(
                      'ml-auto w-10 shrink-0 text-right text-xs tabular-nums',
                      sliderScore(r.productivityScore) > 0 ? 'text-green-500' : sliderScore(r.productivityScore) < 0 ? 'text-red-500' : 'text-muted-foreground',
                    )}
                  >
                    {formatScore(sliderScore(r.productivityScore))}
                  </span>
                  <span role="gridcell" className="flex shrink-0 items-center gap-3">
                    <Switch testId="rule-enabled" checked={r.enabled} onChange={() => void saveRule({ ...r, productivityScore: sliderScore(r.productivityScore), enabled: !r.enabled })} label={r.pattern} {...control(0)} />
                    <button type="button" aria-label={`${t('common.edit')}: ${r.pattern}`} data-testid="rule-edit" onClick={() => setEditing(r.ruleId)} className="rounded p-1 hover:bg-muted" {...control(1)}>
                      <Pencil className="h-3.5 w-3.5" aria-hidden="true" />
                    </button>
                    <button type="button" aria-label={`${t('common.delete')}: ${r.pattern}`} data-testid="rule-delete" onClick={() => void removeRule(r.ruleId)} className="rounded p-1 text-destructive hover:bg-destructive/10" {...control(2)}>
                      <Trash2 className="h-3.5 w-3.5" aria-hidden="true" />
                    </button>
                  </span>
                </div>
              );
            })}
          </div>
        )}
      </SettingsCard>
    </div>
  );
}
