import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { ArrowRightLeft, ChevronDown, Loader2, Plus, Tags, Trash2, X } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { AppIcon } from '@/components/AppIcon';
import { categoryDescriptionText, categoryIcon, type Category } from '@/classification/categories';
import { useCategoryDisplayName } from '@/classification/useCategoryDisplayName';
import { invoke, isInDesktopShell } from '@/lib/bridge';
import { cn, formatDuration } from '@/lib/utils';
import { legibleColor, legibleTextColor } from '@/lib/color';
import { useUiStore } from '@/stores/ui';
import { AddCategoryDialog } from './AddCategoryDialog';
import { groupAppsByCategory, resolveAppCategory } from './categoryLogic';
import type { SettingsFrame } from './SettingsPage';
import { SettingsCard } from './parts';
import type { DetectedApp } from './types';

const SHOWN_PER_CATEGORY = 6;

export function CategoriesTab({ frame }: { frame: SettingsFrame }) {
  const { t, i18n } = useTranslation();
  const displayName = useCategoryDisplayName();
  const { categories, setCategories } = frame;
  const [apps, setApps] = useState<DetectedApp[]>([]);
  const [loading, setLoading] = useState(true);
  const [expanded, setExpanded] = useState<string | null>(null);
  const [dialogOpen, setDialogOpen] = useState(false);
  const [chooserFor, setChooserFor] = useState<string | null>(null);
  const [saving, setSaving] = useState<string | null>(null);

  const loadCategoryData = useCallback(async () => {
    if (!isInDesktopShell()) {
      setLoading(false);
      return;
    }
    setLoading(true);
    try {
      const list = await invoke<Category[]>('get_categories');
      if (Array.isArray(list) && list.length > 0) setCategories(list);
      setApps(await invoke<DetectedApp[]>('get_detected_apps'));
    } catch (e) {
      console.error('加载分类数据失败:', e);
    } finally {
      setLoading(false);
    }
  }, [setCategories]);

  useEffect(() => {
    void loadCategoryData();
  }, [loadCategoryData]);

  // Opened for one application (from the timeline or the applications view):
  // its picker is open and in sight once the list is there.
  const theme = useUiStore((s) => s.theme);
  const categoryFor = useUiStore((s) => s.categoryFor);
  const rows = useRef(new Map<string, HTMLDivElement>());
  const reveal = useRef<string | null>(null);
  useEffect(() => {
    if (loading || categoryFor === null) return;
    if (apps.some((a) => a.appId === categoryFor)) {
      reveal.current = categoryFor;
      setChooserFor(categoryFor);
    }
    useUiStore.getState().openCategoryFor(null);
  }, [loading, categoryFor, apps]);
  // Once the picker has opened under its row: the row at the top of the list's own
  // scroll box and of the page, so the choices below it are in sight.
  useLayoutEffect(() => {
    if (chooserFor === null || reveal.current !== chooserFor) return;
    reveal.current = null;
    rows.current.get(chooserFor)?.scrollIntoView?.({ block: 'start' });
  }, [chooserFor]);

  const groups = useMemo(() => groupAppsByCategory(categories, apps), [categories, apps]);
  const byId = useMemo(() => new Map(categories.map((c) => [c.categoryId, c])), [categories]);
  const describe = (c: Category) => categoryDescriptionText(c, (k) => t(k), (k) => i18n.exists(k));
  const appName = (a: DetectedApp) => a.displayName || a.processName;

  const moveAppToCategory = async (appId: string, target: string) => {
    const app = apps.find((a) => a.appId === appId);
    const current = app ? resolveAppCategory(app).activeCategoryId : 'other';
    if (target === current) {
      setChooserFor(null);
      return;
    }
    setSaving(appId);
    if (isInDesktopShell()) {
      try {
        await invoke('set_app_category', { appId, categoryId: target, customName: null });
        void loadCategoryData();
      } catch (e) {
        console.error('移动应用分类失败:', e);
      }
    }
    setSaving(null);
    setChooserFor(null);
  };

  const handleAddCategory = async (category: Category) => {
    if (isInDesktopShell()) {
      try {
        await invoke('add_category', { category });
        void loadCategoryData();
      } catch (e) {
        console.error('添加分类失败:', e);
      }
    } else {
      setCategories([...categories, { ...category, isCustom: true }]);
    }
    setDialogOpen(false);
  };

  const handleDeleteCategory = async (categoryId: string) => {
    if (isInDesktopShell()) {
      try {
        await invoke('delete_category', { categoryId });
        void loadCategoryData();
      } catch (e) {
        console.error('删除分类失败:', e);
      }
    } else {
      setCategories(categories.filter((c) => c.categoryId !== categoryId));
    }
    if (expanded === categoryId) setExpanded(null);
  };

  if (loading) {
    return (
      <div className="flex justify-center py-16" data-testid="settings-tab-categories">
        <Loader2 className="h-6 w-6 animate-spin text-primary" />
      </div>
    );
  }

  const k = 'settings.categories';
  return (
    <div className="flex flex-col gap-4" data-testid="settings-tab-categories">
      <SettingsCard
        icon={Tags}
        title={t(`${k}.appCategories.title`)}
        description={t(`${k}.appCategories.description`)}
        action={
          <button
            type="button"
            data-testid="add-category"
            onClick={() => setDialogOpen(true)}
            className="inline-flex items-center gap-1 rounded-lg bg-primary px-3 py-1.5 text-xs text-primary-foreground"
          >
            <Plus className="h-3.5 w-3.5" />
            {t('common.add')}
          </button>
        }
      >
        <div className="flex flex-col gap-2">
          {categories.map((c) => {
            const Icon = categoryIcon(c);
            const group = groups.get(c.categoryId) ?? [];
            const time = group.reduce((sum, a) => sum + (a.totalTimeSec ?? 0), 0);
            const open = expanded === c.categoryId;
            return (
              <div key={c.categoryId} className="rounded-xl border border-border/50" data-testid={`category-${c.categoryId}`}>
                <button
                  type="button"
                  onClick={() => setExpanded(open ? null : c.categoryId)}
                  className="flex w-full items-center gap-3 px-3 py-2 text-left"
                >
                  <span className="flex h-8 w-8 items-center justify-center rounded-lg" style={{ background: `${c.color}20`, color: legibleColor(c.color, theme) }}>
                    <Icon className="h-4 w-4" />
                  </span>
                  <span className="min-w-0 flex-1">
                    <span className="flex items-center gap-2 text-sm font-medium">
                      {displayName(c)}
                      {c.isCustom && <span className="shrink-0 whitespace-nowrap rounded bg-muted px-1.5 text-[10px] text-muted-foreground">{t('common.custom')}</span>}
                    </span>
                    <span className="text-xs text-muted-foreground" data-testid="category-summary">
                      {group.length} {t('common.apps', { count: group.length })} · {formatDuration(time)}
                    </span>
                  </span>
                  <ChevronDown className={cn('h-4 w-4 transition-transform', open && 'rotate-180')} />
                </button>
                {open && (
                  <div className="flex flex-col gap-2 border-t border-border/50 p-3">
                    <div className="flex items-center justify-between gap-2">
                      <span className="text-xs text-muted-foreground">{describe(c)}</span>
                      {c.isCustom && (
                        <button
                          type="button"
                          data-testid="delete-category"
                          onClick={() => void handleDeleteCategory(c.categoryId)}
                          className="inline-flex items-center gap-1 rounded-lg px-2 py-1 text-xs text-destructive hover:bg-destructive/10"
                        >
                          <Trash2 className="h-3.5 w-3.5" />
                          {t('common.delete')}
                        </button>
                      )}
                    </div>
                    {group.length === 0 ? (
                      <div className="rounded-lg border border-dashed border-border/60 p-3 text-center text-xs text-muted-foreground">
                        {t(`${k}.appCategories.noApps`)}
                      </div>
                    ) : (
                      <>
                        {group.slice(0, SHOWN_PER_CATEGORY).map((a) => (
                          <div key={a.appId} className="group/app flex flex-col gap-1">
                            <div className="flex items-center gap-2 text-sm">
                              <AppIcon iconPath={a.iconPath} appName={appName(a)} size={24} />
                              <span className="min-w-0 flex-1 truncate" title={appName(a)}>
                                {appName(a)}
                              </span>
                              <span className="text-xs text-muted-foreground">{formatDuration(a.totalTimeSec)}</span>
                              <button
                                type="button"
                                title={t('common.move')}
                                onClick={() => setChooserFor(a.appId)}
                                className="rounded p-1 opacity-0 hover:bg-muted group-hover/app:opacity-100"
                              >
                                <ArrowRightLeft className="h-3.5 w-3.5" />
                              </button>
                            </div>
                            {chooserFor === a.appId && (
                              <div className="flex flex-wrap items-center gap-1 pl-8">
                                {categories
                                  .filter((o) => o.categoryId !== c.categoryId)
                                  .map((o) => (
                                    <button
                                      key={o.categoryId}
                                      type="button"
                                      onClick={() => void moveAppToCategory(a.appId, o.categoryId)}
                                      className="rounded-md px-2 py-0.5 text-xs"
                                      style={{ background: `${o.color}20`, color: legibleTextColor(o.color, theme) }}
                                    >
                                      {displayName(o)}
                                    </button>
                                  ))}
                                <button type="button" aria-label={t('common.close')} onClick={() => setChooserFor(null)} className="rounded p-0.5 hover:bg-muted">
                                  <X className="h-3.5 w-3.5" />
                                </button>
                              </div>
                            )}
                          </div>
                        ))}
                        {group.length > SHOWN_PER_CATEGORY && (
                          <div className="text-xs text-muted-foreground">
                            {t(`${k}.appCategories.moreApps`, { count: group.length - SHOWN_PER_CATEGORY })}
                          </div>
                        )}
                      </>
                    )}
                  </div>
                )}
              </div>
            );
          })}
        </div>
      </SettingsCard>

      {apps.length > 0 && (
        <SettingsCard icon={Tags} title={t(`${k}.detectedApps.title`)} description={t(`${k}.detectedApps.description`)}>
          <div className="flex h-[300px] flex-col gap-2 overflow-y-auto pr-1">
            {apps.map((a) => {
              const { suggested, activeCategoryId, isSuggested } = resolveAppCategory(a);
              const active = byId.get(activeCategoryId);
              const ActiveIcon = active ? categoryIcon(active) : categoryIcon({ categoryId: 'other', name: '', icon: 'Folder' });
              const ordered = [
                ...categories.filter((c) => c.categoryId === suggested),
                ...categories.filter((c) => c.categoryId !== suggested),
              ];
              const open = chooserFor === a.appId;
              const chooserText = saving === a.appId ? t(`${k}.detectedApps.saving`) : active ? displayName(active) : t('categoryNames.other');
              return (
                <div
                  key={a.appId}
                  ref={(el) => {
                    if (el) rows.current.set(a.appId, el);
                    else rows.current.delete(a.appId);
                  }}
                  className="rounded-xl border border-border/40 p-2"
                  data-testid={`detected-${a.processName}`}
                >
                  <div className="flex items-center gap-3">
                    <AppIcon iconPath={a.iconPath} appName={appName(a)} size={32} />
                    <div className="min-w-0 flex-1">
                      <div className="flex items-center gap-2 text-sm font-medium">
                        <span className="line-clamp-2 min-w-0 break-words" title={appName(a)}>
                          {appName(a)}
                        </span>
                        {isSuggested && (
                          <span className="shrink-0 rounded bg-primary/15 px-1.5 text-[10px] text-primary">{t(`${k}.detectedApps.suggested`)}</span>
                        )}
                      </div>
                      <div className="truncate text-xs text-muted-foreground" title={a.processName}>
                        {a.processName}
                      </div>
                    </div>
                    <span className="shrink-0 whitespace-nowrap text-xs text-muted-foreground">{formatDuration(a.totalTimeSec)}</span>
                    {/* The category gives way before the name: it keeps at most a share of the row, whole on hover. */}
                    <button
                      type="button"
                      data-testid="category-chooser"
                      disabled={saving === a.appId}
                      onClick={() => setChooserFor(open ? null : a.appId)}
                      title={chooserText}
                      className="inline-flex min-w-0 max-w-[40%] items-center gap-1 rounded-lg px-2 py-1 text-xs disabled:opacity-60"
                      style={active ? { background: `${active.color}14`, color: legibleTextColor(active.color, theme, 0x14 / 255) } : { background: '#9CA3AF14' }}
                    >
                      <ActiveIcon className="h-3.5 w-3.5 shrink-0" />
                      <span className="truncate">{chooserText}</span>
                    </button>
                  </div>
                  {open && (
                    <div className="mt-2 grid grid-cols-2 gap-1">
                      {ordered.map((c) => {
                        const Icon = categoryIcon(c);
                        return (
                          <button
                            key={c.categoryId}
                            type="button"
                            data-testid={`choose-${c.categoryId}`}
                            onClick={() => void moveAppToCategory(a.appId, c.categoryId)}
                            className="flex items-start gap-2 rounded-lg p-2 text-left hover:bg-muted/50"
                          >
                            <span className="flex h-6 w-6 shrink-0 items-center justify-center rounded-md" style={{ background: `${c.color}20`, color: legibleColor(c.color, theme) }}>
                              <Icon className="h-3.5 w-3.5" />
                            </span>
                            <span className="min-w-0">
                              <span className="flex flex-wrap items-center gap-1 text-xs font-medium">
                                {displayName(c)}
                                {c.categoryId === suggested && (
                                  <span className="rounded bg-primary/15 px-1 text-[10px] text-primary">{t(`${k}.detectedApps.suggested`)}</span>
                                )}
                                {c.categoryId === activeCategoryId && c.categoryId !== suggested && (
                                  <span className="rounded bg-muted px-1 text-[10px]">{t(`${k}.detectedApps.current`)}</span>
                                )}
                              </span>
                              <span className="block truncate text-[10px] text-muted-foreground" title={describe(c)}>
                                {describe(c)}
                              </span>
                            </span>
                          </button>
                        );
                      })}
                    </div>
                  )}
                </div>
              );
            })}
          </div>
        </SettingsCard>
      )}

      {dialogOpen && (
        <AddCategoryDialog
          existingIds={categories.map((c) => c.categoryId)}
          onCancel={() => setDialogOpen(false)}
          onCreate={(c) => void handleAddCategory(c)}
        />
      )}
    </div>
  );
}
