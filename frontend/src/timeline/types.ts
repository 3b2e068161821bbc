import type { AppInfo } from '@/dashboard/types';

// A category attached to a timeline item; the native timeline sends none yet.
export interface TimelineCategory {
  categoryId: string;
  name: string;
  color: string;
}

/** One activity event of the day as the native timeline writes it; times are UTC texts ending in "Z". */
export interface TimelineItem {
  id: string;
  start: string;
  end: string;
  appInfo: AppInfo;
  category: TimelineCategory | null;
  productivityScore: number | null;
  isIdle: boolean;
  title: string | null;
  domain: string | null;
  pageTitle: string | null;
}
