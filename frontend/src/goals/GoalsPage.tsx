import { useCallback, useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { CheckCircle2, Loader2, Plus, Target, Trash2, TrendingUp } from 'lucide-react';
import { Card } from '@/components/ui/card';
import { LoadError } from '@/components/ui/feedback';
import { Modal } from '@/components/ui/overlay';
import { categoryDisplayName, type Category } from '@/classification/categories';
import { invoke, isInDesktopShell } from '@/lib/bridge';
import { useRestoresImported } from '@/sync/syncStore';
import { cn, localDateText } from '@/lib/utils';
import { uuidv4 } from '@/lib/uuid';
import {
  GOAL_TYPES,
  buildGoal,
  GOAL_NAME_MAX,
  computeSuggestion,
  currentText,
  goalPercent,
  goalTypeInfo,
  needsCategory,
  suggestionText,
  targetOutOfRange,
  targetText,
  type Suggestion,
} from './goalLogic';
import type { DaySummaryTotals, GoalType, GoalWithProgress } from './types';

export const GOALS_REFRESH_MS = 30_000;

/**
 * Today's goals with their progress. Every load makes the native side measure
 * the day afresh. Loads can overlap (the timer, a creation, a deletion), so an
 * answer older than one already shown is dropped.
 */
function useGoalList() {
  const [goals, setGoals] = useState<GoalWithProgress[]>([]);
  const [loading, setLoading] = useState(true);
  // The newest answer was a failure: what is on screen is not today's list.
  const [failed, setFailed] = useState(false);
  const issued = useRef(0);
  const shown = useRef(0);
  const alive = useRef(true);
  const restores = useRestoresImported();

  const load = useCallback(async () => {
    if (!isInDesktopShell()) {
      setLoading(false);
      return;
    }
    const seq = ++issued.current;
    try {
      const list = await invoke<GoalWithProgress[]>('get_goals_with_progress', { date: localDateText(new Date()) });
      if (alive.current && seq > shown.current) {
        shown.current = seq;
        setGoals(Array.isArray(list) ? list : []);
        setFailed(false);
      }
    } catch (e) {
      console.error('加载目标失败:', e);
      if (alive.current && seq > shown.current) setFailed(true);
    } finally {
      if (alive.current) setLoading(false);
    }
  }, []);

  useEffect(() => {
    alive.current = true;
    void load();
    const timer = window.setInterval(() => void load(), GOALS_REFRESH_MS);
    return () => {
      alive.current = false;
      window.clearInterval(timer);
    };
  }, [load, restores]);

  const retry = useCallback(() => {
    setLoading(true);
    void load();
  }, [load]);

  return { goals, loading, failed, load, retry };
}

/**
 * The suggestion for the chosen type while the dialog is open. Each answer
 * is kept with the type it was asked for, so a late answer for a type no
 * longer chosen is never shown.
 */
function useSuggestion(open: boolean, type: GoalType): Suggestion | null {
  const [answer, setAnswer] = useState<{ type: GoalType; suggestion: Suggestion | null } | null>(null);
  useEffect(() => {
    if (!open || type === 'efficiency' || !isInDesktopShell()) return;
    let current = true;
    computeSuggestion(type, new Date(), (date) => invoke<DaySummaryTotals>('get_daily_summary', { date }))
      .then((suggestion) => {
        if (current) setAnswer({ type, suggestion });
      })
      .catch(() => {
        if (current) setAnswer({ type, suggestion: null });
      });
    return () => {
      current = false;
      setAnswer(null);
    };
  }, [open, type]);
  return open && answer?.type === type ? answer.suggestion : null;
}

/** The categories a category goal can measure, read when the dialog first needs them. */
function useCategories(wanted: boolean): Category[] {
  const [categories, setCategories] = useState<Category[]>([]);
  const [loaded, setLoaded] = useState(false);
  useEffect(() => {
    if (!wanted || loaded || !isInDesktopShell()) return;
    let current = true;
    invoke<Category[]>('get_categories')
      .then((list) => {
        if (!current) return;
        setCategories(Array.isArray(list) ? list : []);
        setLoaded(true);
      })
      .catch((e) => console.error('加载分类失败:', e));
    return () => {
      current = false;
    };
  }, [wanted, loaded]);
  return categories;
}

export function GoalsPage() {
  const { t } = useTranslation();
  const { goals, loading, failed, load, retry } = useGoalList();
  const [dialogOpen, setDialogOpen] = useState(false);
  const [type, setType] = useState<GoalType>('daily_focus');
  const [name, setName] = useState('');
  const [target, setTarget] = useState('');
  const [categoryId, setCategoryId] = useState('');
  const [categoryMissing, setCategoryMissing] = useState(false);
  const [targetInvalid, setTargetInvalid] = useState(false);
  const suggestion = useSuggestion(dialogOpen, type);
  const categories = useCategories(dialogOpen && needsCategory(type));

  const create = async () => {
    if (!name.trim() || !target.trim()) return;
    if (needsCategory(type) && !categoryId) {
      setCategoryMissing(true);
      return;
    }
    if (targetOutOfRange(type, target)) {
      setTargetInvalid(true);
      return;
    }
    const goal = buildGoal(type, name, target, new Date(), uuidv4(), categoryId || null);
    if (!goal) return;
    try {
      await invoke('create_goal', { goal });
    } catch (e) {
      console.error('创建目标失败:', e);
      return;
    }
    setDialogOpen(false);
    setName('');
    setTarget('');
    void load();
  };

  const remove = async (goalId: string) => {
    try {
      await invoke('delete_goal', { goalId });
    } catch (e) {
      console.error('删除目标失败:', e);
      return;
    }
    void load();
  };

  if (loading) {
    return (
      <div className="flex h-full min-h-[60vh] items-center justify-center" data-testid="view-goals">
        <Loader2 className="h-8 w-8 animate-spin text-primary" data-testid="goals-loading" />
      </div>
    );
  }

  return (
    // Columns by the page's own width, not the window's: the sidebar takes a good part of it.
    <div className="@container mx-auto flex max-w-6xl flex-col gap-6 p-6" data-testid="view-goals">
      <header className="flex flex-wrap items-end justify-between gap-4">
        <div>
          <h1 className="text-2xl font-semibold tracking-tight">{t('goals.goalSetting')}</h1>
          <p className="text-sm text-muted-foreground">{t('goals.goalSettingDesc')}</p>
        </div>
        <button
          type="button"
          data-testid="new-goal"
          onClick={() => setDialogOpen(true)}
          className="flex items-center gap-2 rounded-xl bg-primary px-4 py-2 text-sm font-medium text-primary-foreground shadow-sm transition hover:opacity-90"
        >
          <Plus className="h-4 w-4" />
          {t('goals.newGoal')}
        </button>
      </header>

      {goals.length === 0 && failed ? (
        <Card>
          <LoadError onRetry={retry} className="py-12" testId="goals-load-error" />
        </Card>
      ) : goals.length > 0 ? (
        <div className="grid grid-cols-1 gap-4 @4xl:grid-cols-2" data-testid="goal-list">
          {goals.map((g) => (
            <GoalCard key={g.goalId} goal={g} onDelete={() => void remove(g.goalId)} />
          ))}
        </div>
      ) : (
        <Card className="flex flex-col items-center gap-3 px-6 py-12 text-center" data-testid="goals-empty">
          <div className="flex h-14 w-14 items-center justify-center rounded-2xl bg-primary/15 text-primary">
            <Target className="h-7 w-7" />
          </div>
          <h2 className="whitespace-pre-line text-lg font-semibold" data-testid="goals-empty-title">
            {t('goals.noGoalMessage')}
          </h2>
          <p className="max-w-sm text-sm text-muted-foreground">{t('goals.noGoalDesc')}</p>
          <button
            type="button"
            data-testid="add-goal"
            onClick={() => setDialogOpen(true)}
            className="mt-2 flex items-center gap-2 rounded-xl border border-border px-4 py-2 text-sm transition hover:bg-muted"
          >
            <Plus className="h-4 w-4" />
            {t('goals.addGoal')}
          </button>
        </Card>
      )}

      <Card className="flex items-start gap-3 p-5">
        <TrendingUp className="mt-0.5 h-5 w-5 shrink-0 text-primary" />
        <div>
          <div className="font-medium">{t('goals.goalTrackingTip')}</div>
          <p className="text-sm text-muted-foreground">{t('goals.goalTrackingTipDesc')}</p>
        </div>
      </Card>

      {dialogOpen && (
        <GoalDialog
          type={type}
          name={name}
          target={target}
          suggestion={suggestion}
          categories={categories}
          categoryId={categoryId}
          categoryMissing={categoryMissing}
          targetInvalid={targetInvalid}
          onCategory={(id) => {
            setCategoryId(id);
            setCategoryMissing(false);
          }}
          onType={(next) => {
            setType(next);
            setCategoryMissing(false);
            setTargetInvalid(false);
          }}
          onName={setName}
          onTarget={(v) => {
            setTarget(v);
            setTargetInvalid(false);
          }}
          onClose={() => setDialogOpen(false)}
          onCreate={() => void create()}
        />
      )}
    </div>
  );
}

function GoalCard({ goal, onDelete }: { goal: GoalWithProgress; onDelete: () => void }) {
  const { t } = useTranslation();
  const info = goalTypeInfo(goal.goalType);
  const Icon = info.icon;
  const percent = goalPercent(goal);
  const completed = goal.progress?.completed === true;
  return (
    <Card
      className={cn('flex flex-col gap-4 p-5 transition-colors', completed && 'border-accent/80 bg-accent/15 dark:border-accent/60 dark:bg-accent/10')}
      data-testid={`goal-card-${goal.goalId}`}
      data-completed={completed ? 'true' : 'false'}
    >
      <div className="flex items-start gap-3">
        <div
          className={cn(
            'flex h-11 w-11 shrink-0 items-center justify-center rounded-xl',
            completed ? 'bg-accent/40 text-amber-700 dark:bg-accent/25 dark:text-accent' : 'bg-primary/15 text-primary',
          )}
        >
          <Icon className="h-5 w-5" />
        </div>
        <div className="min-w-0 flex-1">
          <div className="break-words font-semibold" title={goal.name}>
            {goal.name}
          </div>
          <div className="text-xs text-muted-foreground">{t(info.labelKey)}</div>
        </div>
        {completed && (
          <span className="flex items-center gap-1 rounded-full bg-accent/40 px-2 py-1 text-xs font-medium text-amber-800 dark:bg-accent/20 dark:text-accent" data-testid="goal-completed">
            <CheckCircle2 className="h-3.5 w-3.5" />
            {t('goals.completed')}
          </span>
        )}
        <button
          type="button"
          data-testid="goal-delete"
          aria-label={t('common.delete')}
          onClick={onDelete}
          className="rounded-lg p-1.5 text-muted-foreground transition hover:bg-destructive/15 hover:text-destructive"
        >
          <Trash2 className="h-4 w-4" />
        </button>
      </div>
      <div className="flex flex-col gap-2">
        <div className="flex items-center justify-between text-sm">
          <span className="text-muted-foreground">{t('goals.progress')}</span>
          <span className="font-mono" data-testid="goal-amount">
            {currentText(goal, t)} / {targetText(goal, t)}
          </span>
        </div>
        <div
          className="h-2 overflow-hidden rounded-full bg-muted"
          role="progressbar"
          aria-label={goal.name}
          aria-valuemin={0}
          aria-valuemax={100}
          aria-valuenow={percent}
          data-testid="goal-bar"
        >
          <div
            className={cn('h-full rounded-full transition-all', completed ? 'bg-amber-500/80 dark:bg-accent' : 'bg-primary')}
            style={{ width: `${percent}%` }}
          />
        </div>
        <div className="text-right text-xs text-muted-foreground" data-testid="goal-percent">
          {Math.round(percent)}%
        </div>
      </div>
    </Card>
  );
}

interface DialogProps {
  type: GoalType;
  name: string;
  target: string;
  suggestion: Suggestion | null;
  categories: Category[];
  categoryId: string;
  categoryMissing: boolean;
  targetInvalid: boolean;
  onCategory: (id: string) => void;
  onType: (t: GoalType) => void;
  onName: (v: string) => void;
  onTarget: (v: string) => void;
  onClose: () => void;
  onCreate: () => void;
}

function GoalDialog(props: DialogProps) {
  const { type, name, target, suggestion, categories, categoryId, categoryMissing, targetInvalid } = props;
  const { onCategory, onType, onName, onTarget, onClose, onCreate } = props;
  const { t, i18n } = useTranslation();
  const unit = t(goalTypeInfo(type).unitKey);

  return (
    <Modal onClose={onClose} className="flex flex-col gap-5" testId="goal-dialog">
      <h2 className="pr-8 text-lg font-semibold">{t('goals.createNewGoal')}</h2>
      <div className="flex flex-col gap-2 text-sm">
        <span>{t('goals.goalType')}</span>
        <div className="grid grid-cols-1 gap-1.5" role="radiogroup">
          {GOAL_TYPES.map((g) => {
            const Icon = g.icon;
            const chosen = g.type === type;
            return (
              <button
                key={g.type}
                type="button"
                role="radio"
                aria-checked={chosen}
                data-testid={`goal-type-${g.type}`}
                onClick={() => onType(g.type)}
                className={cn(
                  'flex items-center gap-2 rounded-xl border px-3 py-2 text-left transition',
                  chosen ? 'border-primary bg-primary/15 text-foreground' : 'border-border/60 hover:bg-muted',
                )}
              >
                <Icon className={cn('h-4 w-4', chosen ? 'text-primary' : 'text-muted-foreground')} />
                {t(g.labelKey)}
              </button>
            );
          })}
        </div>
      </div>
      <label className="flex flex-col gap-1 text-sm">
        {t('goals.goalName')}
        <input
          data-testid="goal-name"
          maxLength={GOAL_NAME_MAX}
          value={name}
          onChange={(e) => onName(e.target.value)}
          placeholder={t('goals.goalNamePlaceholder')}
          className="rounded-xl border border-border bg-background/60 px-3 py-2"
        />
      </label>
      {needsCategory(type) && (
        <label className="flex flex-col gap-1 text-sm">
          {t('goals.goalCategory')}
          <select
            data-testid="goal-category"
            required
            aria-invalid={categoryMissing}
            value={categoryId}
            onChange={(e) => onCategory(e.target.value)}
            className={cn(
              'rounded-xl border bg-background/60 px-3 py-2',
              categoryMissing ? 'border-destructive' : 'border-border',
            )}
          >
            <option value="">{t('goals.chooseCategory')}</option>
            {categories.map((c) => (
              <option key={c.categoryId} value={c.categoryId}>
                {categoryDisplayName(c, t, (k) => i18n.exists(k))}
              </option>
            ))}
          </select>
          {categoryMissing && (
            <span className="text-xs text-destructive" role="alert" data-testid="goal-category-required">
              {t('goals.categoryRequired')}
            </span>
          )}
        </label>
      )}
      <div className="flex flex-col gap-1 text-sm">
        <label className="flex flex-col gap-1">
          {t('goals.goalValue', { unit })}
          <input
            data-testid="goal-target"
            type="number"
            min={0}
            max={type === 'efficiency' ? 100 : 24}
            aria-invalid={targetInvalid}
            value={target}
            onChange={(e) => onTarget(e.target.value)}
            placeholder={t('goals.goalValuePlaceholder', { example: type === 'efficiency' ? '70' : '4' })}
            className={cn('rounded-xl border bg-background/60 px-3 py-2', targetInvalid ? 'border-destructive' : 'border-border')}
          />
        </label>
        {targetInvalid && (
          <span className="text-xs text-destructive" role="alert" data-testid="goal-target-range">
            {t(type === 'efficiency' ? 'goals.targetRangePercent' : 'goals.targetRangeHours')}
          </span>
        )}
        {type !== 'efficiency' && suggestion && (
          <button
            type="button"
            data-testid="goal-suggestion"
            onClick={() => onTarget(String(suggestion.hours))}
            className="self-start text-left text-xs text-primary hover:underline"
          >
            {suggestionText(suggestion, t)}
          </button>
        )}
      </div>
      <button
        type="button"
        data-testid="goal-create"
        onClick={onCreate}
        className="w-full rounded-xl bg-primary px-4 py-2.5 text-sm font-medium text-primary-foreground transition hover:opacity-90"
      >
        {t('goals.createGoal')}
      </button>
    </Modal>
  );
}
