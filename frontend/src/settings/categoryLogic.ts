import type { Category } from '@/classification/categories';
import { suggestProcessCategory } from '@/classification/rules';
import type { DetectedApp } from './types';

export function resolveAppCategory(app: DetectedApp) {
  const suggested = suggestProcessCategory(app.processName);
  const activeCategoryId = app.categoryId || suggested || 'other';
  return { suggested, activeCategoryId, isSuggested: !app.categoryId && suggested !== undefined };
}

export function groupAppsByCategory(categories: readonly Category[], apps: readonly DetectedApp[]): Map<string, DetectedApp[]> {
  const groups = new Map<string, DetectedApp[]>(categories.map((c) => [c.categoryId, []]));
  for (const app of apps) {
    let key = app.categoryId ?? '';
    if (!key || key === 'other') key = suggestProcessCategory(app.processName) ?? 'other';
    const group = groups.get(key);
    if (group) group.push(app);
    else groups.set(key, [app]);
  }
  return groups;
}

/** Id of a new category: the name as typed, lower-cased, each run of white space made one "_". */
export function categoryIdFromName(name: string): string {
  return name.toLowerCase().replace(/\s+/g, '_');
}
