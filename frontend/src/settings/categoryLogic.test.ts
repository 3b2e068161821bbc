import { describe, expect, it } from 'vitest';
import { DEFAULT_CATEGORIES } from '@/classification/categories';
import { categoryIdFromName, groupAppsByCategory, resolveAppCategory } from './categoryLogic';
import { ruleFromDraft } from './RulesTab';

const app = (appId: string, processName: string, categoryId: string | null, totalTimeSec = 60) => ({
  appId, processName, categoryId, totalTimeSec,
});

describe('category tab logic', () => {
  it.each([
    ['  Deep Work  ', '_deep_work_'],
    ['Reading', 'reading'],
    ['a\t\tb', 'a_b'],
  ])('id of %j is %s', (name, id) => {
    expect(categoryIdFromName(name)).toBe(id);
  });

  it('suggests from the process name only when the app has no category', () => {
    expect(resolveAppCategory(app('1', 'slack', ''))).toEqual({ suggested: 'communication', activeCategoryId: 'communication', isSuggested: true });
    expect(resolveAppCategory(app('2', 'slack', 'cat_work')).activeCategoryId).toBe('cat_work');
    expect(resolveAppCategory(app('3', 'mystery', null))).toEqual({ suggested: undefined, activeCategoryId: 'other', isSuggested: false });
  });

  it('groups "other" apps under their suggestion and creates groups for unknown ids', () => {
    const groups = groupAppsByCategory(DEFAULT_CATEGORIES, [
      app('1', 'figma', 'other'),
      app('2', 'mystery', 'other'),
      app('3', 'x', 'cat_dev'),
    ]);
    expect(groups.get('design')?.map((a) => a.appId)).toEqual(['1']);
    expect(groups.get('other')?.map((a) => a.appId)).toEqual(['2']);
    expect(groups.get('cat_dev')?.map((a) => a.appId)).toEqual(['3']);
    expect(groups.get('finance')).toEqual([]);
  });
});

describe('rule drafts', () => {
  const id = () => 'new-id';
  it('refuses a blank pattern and trims the rest', () => {
    expect(ruleFromDraft({ pattern: '   ' }, id)).toBeNull();
    expect(ruleFromDraft({ pattern: '  slack ' }, id)).toEqual({
      ruleId: 'new-id', matchType: 'process', pattern: 'slack', categoryId: '', productivityScore: 0, enabled: true,
    });
  });

  it('keeps the id of an edited rule', () => {
    expect(ruleFromDraft({ ruleId: 'r1', pattern: 'x', matchType: 'domain', enabled: false }, id)?.ruleId).toBe('r1');
  });
});
