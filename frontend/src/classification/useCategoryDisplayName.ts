import { useCallback } from 'react';
import { useTranslation } from 'react-i18next';
import { categoryDisplayName, type Category } from './categories';

export function useCategoryDisplayName(): (c: Pick<Category, 'categoryId' | 'name'>) => string {
  const { t, i18n } = useTranslation();
  return useCallback((c) => categoryDisplayName(c, (k) => t(k), (k) => i18n.exists(k)), [t, i18n]);
}
