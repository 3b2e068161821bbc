import { useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useDialogFocus } from '@/components/ui/dialogFocus';
import { CATEGORY_ICONS, ICON_GROUPS, type Category } from '@/classification/categories';
import { cn } from '@/lib/utils';
import { categoryIdFromName } from './categoryLogic';

interface Props {
  existingIds: string[];
  onCancel: () => void;
  onCreate: (c: Category) => void;
}

export function formatScore(v: number): string {
  return `${v > 0 ? '+' : ''}${v.toFixed(1)}`;
}

export function AddCategoryDialog({ existingIds, onCancel, onCreate }: Props) {
  const { t } = useTranslation();
  const [name, setName] = useState('');
  const [description, setDescription] = useState('');
  const [icon, setIcon] = useState('Folder');
  const [score, setScore] = useState(0.5);
  const Preview = CATEGORY_ICONS[icon] ?? CATEGORY_ICONS.MoreHorizontal;
  const k = 'settings.categories.addCategory';
  const layer = useRef<HTMLDivElement>(null);
  useDialogFocus(layer, onCancel);

  const create = () => {
    if (!name.trim()) return;
    const id = categoryIdFromName(name);
    if (existingIds.includes(id)) {
      window.alert(t(`${k}.categoryExists`));
      return;
    }
    onCreate({
      categoryId: id,
      name: name.trim(),
      color: '#6B7280',
      scoreDefault: score,
      description: description.trim(),
      icon,
      isCustom: true,
    });
  };

  return (
    <div ref={layer} className="fixed inset-0 z-50 flex items-center justify-center bg-black/50 p-4 backdrop-blur-sm" role="dialog" aria-modal="true">
      <div className="surface-raised flex max-h-[90vh] w-full max-w-lg flex-col gap-4 overflow-y-auto p-6" data-testid="add-category-dialog">
        <div>
          <h2 className="text-lg font-semibold">{t(`${k}.title`)}</h2>
          <p className="text-sm text-muted-foreground">{t(`${k}.description`)}</p>
        </div>
        <label className="flex flex-col gap-1 text-sm">
          {t(`${k}.nameLabel`)}
          <div className="flex items-center gap-2">
            <input
              data-testid="category-name"
              maxLength={256}
              value={name}
              onChange={(e) => setName(e.target.value)}
              placeholder={t(`${k}.namePlaceholder`)}
              className="flex-1 rounded-xl border border-border bg-background/60 px-3 py-2"
            />
            <span className="flex h-9 w-9 items-center justify-center rounded-xl bg-muted" title={t('common.preview')}>
              <Preview className="h-4 w-4" />
            </span>
          </div>
        </label>
        <label className="flex flex-col gap-1 text-sm">
          {t(`${k}.descLabel`)}
          <input
            maxLength={4096}
            value={description}
            onChange={(e) => setDescription(e.target.value)}
            placeholder={t(`${k}.descPlaceholder`)}
            className="rounded-xl border border-border bg-background/60 px-3 py-2"
          />
        </label>
        <div className="flex flex-col gap-2 text-sm">
          {t(`${k}.iconLabel`)}
          {ICON_GROUPS.map((g) => (
            <div key={g.name}>
              <div className="mb-1 text-xs text-muted-foreground">{t(`iconGroups.${g.name}`)}</div>
              <div className="grid grid-cols-8 gap-1">
                {g.icons.map((name) => {
                  const Icon = CATEGORY_ICONS[name];
                  return (
                    <button
                      key={name}
                      type="button"
                      title={name}
                      onClick={() => setIcon(name)}
                      className={cn('flex h-8 items-center justify-center rounded-lg hover:bg-muted', icon === name && 'bg-primary/20 text-primary')}
                    >
                      <Icon className="h-4 w-4" />
                    </button>
                  );
                })}
              </div>
            </div>
          ))}
        </div>
        <label className="flex flex-col gap-1 text-sm">
          {t(`${k}.scoreLabel`)} ({formatScore(score)})
          <input type="range" min={-1} max={1} step={0.1} value={score} onChange={(e) => setScore(Number(e.target.value))} />
          <div className="flex justify-between text-xs text-muted-foreground">
            <span>{t(`${k}.distracted`)}</span>
            <span>{t(`${k}.neutral`)}</span>
            <span>{t(`${k}.productive`)}</span>
          </div>
        </label>
        <div className="flex justify-end gap-2">
          <button type="button" onClick={onCancel} className="rounded-xl border border-border px-4 py-2 text-sm">
            {t('common.cancel')}
          </button>
          <button
            type="button"
            data-testid="category-create"
            disabled={!name.trim()}
            onClick={create}
            className="rounded-xl bg-primary px-4 py-2 text-sm text-primary-foreground disabled:opacity-50"
          >
            {t('common.create')}
          </button>
        </div>
      </div>
    </div>
  );
}
