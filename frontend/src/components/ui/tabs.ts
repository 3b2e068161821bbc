import type { KeyboardEvent } from 'react';
import { rovingKeyDown } from './roving';

/**
 * The attributes of a tab list whose selection follows the focus: the list is
 * one tab stop (its selected tab), Left and Right move to the neighbouring
 * tab and select it, Home and End to the ends.
 */
export function tabListProps<T extends string>(onSelect: (key: T) => void) {
  return {
    role: 'tablist',
    onKeyDown: (e: KeyboardEvent<HTMLElement>) => rovingKeyDown(e, '[role=tab]', 'horizontal', (tab) => onSelect(tab.dataset.tab as T)),
  } as const;
}

/**
 * The attributes of one tab of such a list. `ids` names the tab (`ids.tab`
 * followed by the key) and the one panel that shows the selected tab's
 * content, when there is one.
 */
export function tabProps<T extends string>(key: T, selected: T, ids?: { tab: string; panel: string }) {
  return {
    role: 'tab',
    'aria-selected': key === selected,
    tabIndex: key === selected ? 0 : -1,
    'data-tab': key,
    id: ids ? `${ids.tab}-${key}` : undefined,
    'aria-controls': ids?.panel,
  } as const;
}

/** The attributes of the panel that shows the selected tab's content. */
export function tabPanelProps<T extends string>(selected: T, ids: { tab: string; panel: string }) {
  return { role: 'tabpanel', id: ids.panel, 'aria-labelledby': `${ids.tab}-${selected}`, tabIndex: 0 } as const;
}
