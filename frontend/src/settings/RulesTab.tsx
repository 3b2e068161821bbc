import { useCallback, useEffect, useState } from 'react';
import { Loader2, Pencil, Plus, Trash2, Zap } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { useCategoryDisplayName } from '@/classification/useCategoryDisplayName';
import { invoke, isInDesktopShell } from '@/lib/bridge';
import { cn, errorText } from '@/lib/utils';
import { uuidv4 } from '@/lib/uuid';
import { formatScore } from './AddCategoryDialog';
import type { SettingsFrame } from './SettingsPage';
import { SettingsCard, Switch } from './parts';
import type { Rule } from './types';

type Draft = Partial<Rule>;

const BLANK_RULE: Draft = { matchType: 'process', pattern: '', categoryId: '', productivityScore: 0, enabled: true };

/** The rule a save sends, or null when the pattern is blank. */
export function ruleFromDraft(draft: Draft, newId: () => string): Rule | null {
  const pattern = (draft.pattern ?? '').trim();
  if (!pattern) return null;
  return {
    ruleId: draft.ruleId ?? newId(),
    matchType: draft.matchType ?? 'process',
    pattern,
    categoryId: draft.categoryId ?? '',
    productivityScore: draft.productivityScore ?? 0,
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
  const score = draft.productivityScore ?? 0;
  return (
    <div className="flex flex-col gap-3 rounded-xl border border-primary/40 bg-primary/5 p-3" data-testid="rule-editor">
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

  const loadRules = useCallback(async () => {
    if (!isInDesktopShell()) return;
    setLoading(true);
    try {
      setRules(await invoke<Rule[]>('get_all_rules'));
    } catch (e) {
      console.error('加载规则失败:', e);
    } finally {
      setLoading(false);
    }
  }, []);

  useEffect(() => {
    void loadRules();
  }, [loadRules]);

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
      setError(errorText(e));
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
      setError(errorText(e));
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
            data-testid="add-rule"
            onClick={() => setAdding(true)}
            className="inline-flex items-center gap-1 rounded-lg bg-primary px-3 py-1.5 text-xs text-primary-foreground"
          >
            <Plus className="h-3.5 w-3.5" />
            {t('common.add')}
          </button>
        }
      >
        {error && (
          <p role="alert" data-testid="rule-error" className="rounded-lg bg-destructive/10 px-3 py-2 text-xs text-destructive">
            {t('common.error')}: {error}
          </p>
        )}
        {adding && <RuleEditor initial={blankRule} categories={frame.categories} onCancel={() => setAdding(false)} onSave={saveDraft} />}
        {rules.length === 0 && !adding && <p className="text-sm text-muted-foreground">{t('settings.rules.empty')}</p>}
        <div className="flex flex-col gap-2">
          {rules.map((r) =>
            editing === r.ruleId ? (
              <RuleEditor key={r.ruleId} initial={r} categories={frame.categories} onCancel={() => setEditing(null)} onSave={saveDraft} />
            ) : (
              <div key={r.ruleId} className="flex items-center gap-3 rounded-xl border border-border/50 px-3 py-2" data-testid={`rule-${r.ruleId}`}>
                <span className="rounded bg-muted px-1.5 py-0.5 text-[10px]">{r.matchType}</span>
                <span className="min-w-0 flex-1 break-words text-sm" data-testid="rule-row-pattern">
                  {r.pattern}
                </span>
                {r.categoryId && <span className="text-xs text-muted-foreground">{categoryLabel(r.categoryId)}</span>}
                <span
                  className={cn(
                    'w-10 text-right text-xs tabular-nums',
                    r.productivityScore > 0 ? 'text-green-500' : r.productivityScore < 0 ? 'text-red-500' : 'text-muted-foreground',
                  )}
                >
                  {formatScore(r.productivityScore)}
                </span>
                <Switch testId="rule-enabled" checked={r.enabled} onChange={() => void saveRule({ ...r, enabled: !r.enabled })} label={r.pattern} />
                <button type="button" aria-label={t('common.edit')} data-testid="rule-edit" onClick={() => setEditing(r.ruleId)} className="rounded p-1 hover:bg-muted">
                  <Pencil className="h-3.5 w-3.5" />
                </button>
                <button type="button" aria-label={t('common.delete')} data-testid="rule-delete" onClick={() => void removeRule(r.ruleId)} className="rounded p-1 text-destructive hover:bg-destructive/10">
                  <Trash2 className="h-3.5 w-3.5" />
                </button>
              </div>
            ),
          )}
        </div>
      </SettingsCard>
    </div>
  );
}
