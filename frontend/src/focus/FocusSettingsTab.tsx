import { useCallback, useEffect, useRef, useState } from 'react';
import { ArrowUpToLine, Bell, Minimize2, Plus, Shield, ShieldCheck, Timer, Trash2, X, type LucideIcon } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { AppIcon } from '@/components/AppIcon';
import { DomainFavicon } from '@/components/DomainFavicon';
import { invoke, isInDesktopShell } from '@/lib/bridge';
import { cn, errorText } from '@/lib/utils';
import { SettingsCard } from '@/settings/parts';
import { FocusRulePicker, type PickedRule, type PickerMode } from './FocusRulePicker';
import { appMetaIndex, parsePresetInput, ruleDisplay, utcDate, type AppMeta } from './logic';
import { PRESET_MAX, PRESET_MIN, readFocusPresets, saveFocusPresets } from './presets';
import type { FocusRule, FocusRuleLists, FocusStrictness, NativeSettings, TopApp } from './types';
import { Tip } from '@/components/ui/tooltip';

const STRICTNESS: { value: FocusStrictness; icon: LucideIcon }[] = [
  { value: 'notify', icon: Bell },
  { value: 'steal_focus', icon: ArrowUpToLine },
  { value: 'overlay', icon: ShieldCheck },
  { value: 'minimize_other', icon: Minimize2 },
];

/** Adds the picked rules one after another; answers the failures as "pattern: error". */
export async function addFocusRules(items: readonly PickedRule[], isWhitelist: boolean): Promise<string[]> {
  const failures: string[] = [];
  for (const item of items) {
    try {
      await invoke('add_focus_rule', { pattern: item.pattern, matchType: item.matchType, isWhitelist });
    } catch (e) {
      failures.push(`${item.pattern}: ${errorText(e)}`);
    }
  }
  return failures;
}

function PresetsCard() {
  const { t } = useTranslation();
  const k = 'settings.focus.presets';
  const [presets, setPresets] = useState<number[]>(() => readFocusPresets());
  const [input, setInput] = useState('');

  const add = () => {
    const n = parsePresetInput(input);
    if (n === null) return;
    setPresets(saveFocusPresets([...presets, n]));
    setInput('');
  };

  return (
    <SettingsCard icon={Timer} title={t(`${k}.title`)} description={t(`${k}.description`)} testId="focus-presets-card">
      {presets.length === 0 ? (
        <p className="text-sm text-muted-foreground">{t(`${k}.empty`)}</p>
      ) : (
        <div className="flex flex-wrap gap-2">
          {presets.map((m) => (
            <span key={m} data-testid={`preset-${m}`} className="flex items-center gap-1 rounded-full border border-border/60 bg-muted/40 py-1 pl-3 pr-1 text-sm">
              {m} {t('focus.min')}
              <button
                type="button"
                aria-label={t('common.delete')}
                data-testid={`preset-remove-${m}`}
                onClick={() => setPresets(saveFocusPresets(presets.filter((p) => p !== m)))}
                className="flex h-6 w-6 items-center justify-center rounded-full text-muted-foreground hover:bg-destructive/15 hover:text-destructive"
              >
                <X className="h-3.5 w-3.5" />
              </button>
            </span>
          ))}
        </div>
      )}
      <div className="flex gap-2">
        <input
          type="number"
          min={PRESET_MIN}
          max={PRESET_MAX}
          data-testid="preset-input"
          value={input}
          onChange={(e) => setInput(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === 'Enter') add();
          }}
          placeholder={t(`${k}.placeholder`)}
          className="w-32 rounded-xl border border-border bg-background/60 px-3 py-2 text-sm"
        />
        <button type="button" data-testid="preset-add" onClick={add} className="flex items-center gap-1 rounded-xl bg-primary px-4 py-2 text-sm text-primary-foreground">
          <Plus className="h-4 w-4" />
          {t(`${k}.add`)}
        </button>
      </div>
    </SettingsCard>
  );
}

function StrictnessCard() {
  const { t } = useTranslation();
  const k = 'settings.focus.strictness';
  const [settings, setSettings] = useState<NativeSettings | null>(null);
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    if (!isInDesktopShell()) return;
    let alive = true;
    invoke<NativeSettings>('get_settings').then(
      (s) => {
        if (alive) setSettings(s);
      },
      (e) => console.error('load settings failed', e),
    );
    return () => {
      alive = false;
    };
  }, []);

  const choose = async (value: FocusStrictness) => {
    if (!settings || saving || settings.focusStrictness === value) return;
    const previous = settings;
    const next = { ...settings, focusStrictness: value };
    setSettings(next);
    setSaving(true);
    try {
      await invoke('update_settings', { settings: next });
    } catch (e) {
      console.error('update_settings failed', e);
      setSettings(previous);
    } finally {
      setSaving(false);
    }
  };

  return (
    <SettingsCard icon={Shield} title={t(`${k}.title`)} description={t(`${k}.description`)} testId="focus-strictness-card">
      <div className="flex flex-col gap-2" role="radiogroup" aria-label={t(`${k}.title`)}>
        {STRICTNESS.map(({ value, icon: Icon }) => {
          const on = settings?.focusStrictness === value;
          return (
            <button
              key={value}
              type="button"
              role="radio"
              aria-checked={on}
              data-testid={`strictness-${value}`}
              disabled={!settings || saving}
              onClick={() => void choose(value)}
              className={cn(
                'flex items-start gap-3 rounded-xl border p-3 text-left transition disabled:cursor-not-allowed',
                on ? 'border-primary bg-primary/10' : 'border-border/60 hover:bg-muted/40',
                !settings && 'opacity-60',
              )}
            >
              <Icon className={cn('mt-0.5 h-4 w-4 shrink-0', on ? 'text-primary' : 'text-muted-foreground')} />
              <span className="min-w-0 flex-1">
                <span className="block text-sm font-medium">{t(`${k}.${value}.title`)}</span>
                <span className="block text-xs text-muted-foreground">{t(`${k}.${value}.description`)}</span>
              </span>
              <span
                className={cn(
                  'mt-1 h-3 w-3 shrink-0 rounded-full border',
                  on ? 'border-primary bg-primary' : 'border-muted-foreground/40',
                )}
              />
            </button>
          );
        })}
      </div>
    </SettingsCard>
  );
}

function RuleRow({ rule, meta, onDelete }: { rule: FocusRule; meta: ReadonlyMap<string, AppMeta>; onDelete: () => void }) {
  const { t } = useTranslation();
  const shown = ruleDisplay(rule, meta);
  const domain = rule.matchType === 'domain';
  return (
    <li data-testid={`focus-rule-${rule.ruleId}`} className="flex items-center gap-3 rounded-xl px-2 py-1.5 hover:bg-muted/40">
      <span className={cn('h-2 w-2 shrink-0 rounded-full', rule.isWhitelist ? 'bg-emerald-500' : 'bg-destructive')} />
      {domain ? (
        <DomainFavicon domain={rule.pattern} size={20} />
      ) : (
        <AppIcon iconPath={shown.iconPath} appName={shown.label} size={20} className="rounded-md" />
      )}
      <span className="rounded-md bg-muted px-1.5 py-0.5 text-[11px] text-muted-foreground">
        {t(domain ? 'settings.focus.rules.typeDomain' : 'settings.focus.rules.typeProcess')}
      </span>
      <span className="min-w-0 flex-1 truncate text-sm" data-testid="focus-rule-text" title={shown.text}>
        {shown.text}
      </span>
      <Tip label={t('common.delete')} side="top">
        <button
          type="button"
          aria-label={t('common.delete')}
          data-testid="focus-rule-delete"
          onClick={onDelete}
          className="flex h-7 w-7 items-center justify-center rounded-lg text-muted-foreground hover:bg-destructive/15 hover:text-destructive"
        >
          <Trash2 className="h-4 w-4" />
        </button>
      </Tip>
    </li>
  );
}

function RulesCard() {
  const { t } = useTranslation();
  const k = 'settings.focus.rules';
  const [lists, setLists] = useState<FocusRuleLists>([[], []]);
  const [meta, setMeta] = useState<Map<string, AppMeta>>(() => new Map());
  const [picker, setPicker] = useState<PickerMode | null>(null);

  const loadSeq = useRef(0);

  const loadRules = useCallback(async () => {
    // Only the latest load may set the lists: an earlier, slower answer predates the last change.
    const seq = ++loadSeq.current;
    try {
      const answer = await invoke<FocusRuleLists>('get_focus_rules');
      if (seq !== loadSeq.current) return;
      setLists([Array.isArray(answer?.[0]) ? answer[0] : [], Array.isArray(answer?.[1]) ? answer[1] : []]);
    } catch (e) {
      console.error('load focus rules failed', e);
    }
  }, []);

  useEffect(() => {
    if (!isInDesktopShell()) return;
    void loadRules();
    const now = Date.now();
    invoke<TopApp[]>('get_top_apps_range', { startDate: utcDate(now, 29), endDate: utcDate(now), limit: 200 }).then(
      (apps) => setMeta(appMetaIndex(Array.isArray(apps) ? apps : [])),
      (e) => console.error('load app meta for rules failed', e),
    );
  }, [loadRules]);

  const remove = async (ruleId: string) => {
    try {
      await invoke('remove_focus_rule', { ruleId });
      await loadRules();
    } catch (e) {
      console.error('remove focus rule failed', e);
    }
  };

  const add = async (mode: PickerMode, items: PickedRule[]) => {
    const failures = await addFocusRules(items, mode === 'allow');
    await loadRules();
    if (failures.length > 0) {
      window.alert(`${t(`${k}.addFailed`, '部分项目未能添加')}\n${failures.join('\n')}`);
    }
  };

  const section = (mode: PickerMode, rules: FocusRule[]) => (
    <div className="flex flex-col gap-2" data-testid={`focus-rules-${mode}`}>
      <div className="flex items-center justify-between">
        <h3 className="text-sm font-medium">
          {t(mode === 'block' ? `${k}.block` : `${k}.allow`)} <span className="text-muted-foreground">({rules.length})</span>
        </h3>
        <button
          type="button"
          data-testid={`focus-rules-add-${mode}`}
          onClick={() => setPicker(mode)}
          className="flex items-center gap-1 rounded-lg border border-border px-3 py-1.5 text-xs hover:bg-muted/60"
        >
          <Plus className="h-3.5 w-3.5" />
          {t(mode === 'block' ? `${k}.addBlock` : `${k}.addAllow`)}
        </button>
      </div>
      {rules.length === 0 ? (
        <p className="rounded-xl border border-dashed border-border/60 px-3 py-4 text-center text-xs text-muted-foreground">
          {t(mode === 'block' ? `${k}.emptyBlock` : `${k}.emptyAllow`)}
        </p>
      ) : (
        <ul className="flex flex-col gap-1">
          {rules.map((r) => (
            <RuleRow key={r.ruleId} rule={r} meta={meta} onDelete={() => void remove(r.ruleId)} />
          ))}
        </ul>
      )}
    </div>
  );

  return (
    <SettingsCard icon={Shield} title={t(`${k}.title`)} description={t(`${k}.description`)} testId="focus-rules-card">
      {section('block', lists[0])}
      {section('allow', lists[1])}
      {picker && (
        <FocusRulePicker
          mode={picker}
          rules={picker === 'block' ? lists[0] : lists[1]}
          onAdd={(items) => add(picker, items)}
          onClose={() => setPicker(null)}
        />
      )}
    </SettingsCard>
  );
}

/** The settings tab "focus": preset durations, strictness, and the block and allow lists. */
export function FocusSettingsTab() {
  return (
    <div className="flex flex-col gap-4" data-testid="settings-tab-focus">
      <PresetsCard />
      <StrictnessCard />
      <RulesCard />
    </div>
  );
}
