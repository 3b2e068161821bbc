// The view on screen when a restore has brought rows in reads its figures
// again; a restore that brought nothing in, or the store's other changes,
// cause no read.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import type { ReactElement } from 'react';
import i18n from '@/i18n';
import { installFakeShell } from '@/test/fakeShell';
import { AchievementsPage } from '@/achievements/AchievementsPage';
import { AppsView } from '@/apps/AppsView';
import { DashboardView } from '@/dashboard/DashboardView';
import { GoalsPage } from '@/goals/GoalsPage';
import { HeatmapView } from '@/heatmap/HeatmapView';
import { ProfilePage } from '@/profile/ProfilePage';
import { ReportsView } from '@/reports/ReportsView';
import { DataTab, useDataTabState } from '@/settings/DataTab';
import { TimelineView } from '@/timeline/TimelineView';
import { useSyncStore } from './syncStore';

// What the views need to draw; every other command answers null.
const ANSWERS: Record<string, unknown> = {
  check_permissions: { accessibility: true, screen_recording: true, auto_start: true, platform: 'linux', message: null },
  get_tracking_status: { isTracking: true, currentApp: null, todayTotalSec: 0, todayFocusSec: 0 },
  get_gamification_stats: {
    level: { totalPoints: 0, currentLevel: 1, pointsToNext: 100, updatedAt: null },
    checkInStats: {
      currentStreak: 0, longestStreak: 0, totalCheckIns: 0, todayCheckedIn: false, recentCheckIns: [], protectionShields: 0,
      nextMilestone: null,
    },
    recentAchievements: [],
    goalsToday: [],
  },
  get_level_infos: [{ level: 1, name: '新手', minPoints: 0, privileges: [] }],
  get_recent_point_logs: [],
  get_achievements_with_status: [],
  get_total_focus_seconds: 0,
  get_usage_days: 0,
  get_database_info: { path: '/tmp/dayweaver.db', sizeBytes: 0, eventCount: 0, appCount: 0, oldestDate: null },
};

let shell: ReturnType<typeof installFakeShell>;
const sent = (cmd: string) => shell.calls.filter((c) => c.cmd === cmd);

beforeEach(async () => {
  await i18n.changeLanguage('en-US');
  vi.spyOn(console, 'error').mockImplementation(() => {});
  // (The charts draw on no canvas here and say so.)
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  shell = installFakeShell(new Proxy({}, { get: (_, cmd: string) => () => ANSWERS[cmd] ?? null }));
});
afterEach(() => {
  shell.remove();
  vi.restoreAllMocks();
});

const restoreEnds = (imported: boolean) =>
  act(() => {
    const s = useSyncStore.getState();
    useSyncStore.setState({ _restoresEnded: (s._restoresEnded ?? 0) + 1, restoresImported: s.restoresImported + (imported ? 1 : 0) });
  });

function DataView() {
  return <DataTab state={useDataTabState()} />;
}

describe('a restore that has brought rows in', () => {
  it.each<[string, () => ReactElement, string[]]>([
    ['dashboard', () => <DashboardView />, ['get_daily_summary', 'get_domain_stats', 'get_page_stats']],
    ['timeline', () => <TimelineView />, ['get_timeline']],
    ['heatmap', () => <HeatmapView />, ['get_heatmap_data']],
    ['weekly report and the day\'s sites', () => <ReportsView />, ['get_weekly_report', 'get_domain_stats_range', 'get_domain_stats']],
    ['goals', () => <GoalsPage />, ['get_goals_with_progress']],
    ['profile and its calendar', () => <ProfilePage />, ['get_gamification_stats', 'get_achievements_with_status', 'get_month_check_ins']],
    ['achievements', () => <AchievementsPage />, ['get_achievements_with_status']],
    ['applications', () => <AppsView />, ['get_top_apps', 'get_daily_summary']],
    ['data tab counts', () => <DataView />, ['get_database_info']],
  ])('makes the %s read again, once', async (_, view, reads) => {
    render(view());
    await waitFor(() => reads.forEach((cmd) => expect(sent(cmd).length, cmd).toBeGreaterThan(0)));
    // Anything still to come of the first reads arrives before the counts are taken.
    await act(async () => {});
    const before = Object.fromEntries(reads.map((cmd) => [cmd, sent(cmd).length]));
    restoreEnds(false);
    await act(async () => {});
    for (const cmd of reads) expect(sent(cmd).length, `${cmd} after a restore that imported nothing`).toBe(before[cmd]);
    restoreEnds(true);
    await waitFor(() => reads.forEach((cmd) => expect(sent(cmd).length, cmd).toBe(before[cmd] + 1)));
  });

  it('asks again for the monthly report on screen', async () => {
    render(<ReportsView />);
    fireEvent.click(screen.getByTestId('reports-tab-monthly'));
    await waitFor(() => expect(sent('get_monthly_report')).toHaveLength(1));
    restoreEnds(true);
    await waitFor(() => expect(sent('get_monthly_report')).toHaveLength(2));
    expect(sent('get_monthly_report')[1].args).toEqual(sent('get_monthly_report')[0].args);
  });

  it('asks again for the custom report on screen, for its own days, and for none when none was asked for', async () => {
    render(<ReportsView />);
    fireEvent.click(screen.getByTestId('reports-tab-custom'));
    restoreEnds(true);
    await act(async () => {});
    expect(sent('get_custom_range_report')).toHaveLength(0);

    fireEvent.click(screen.getByTestId('custom-query'));
    await waitFor(() => expect(sent('get_custom_range_report')).toHaveLength(1));
    const asked = sent('get_custom_range_report')[0].args;
    // A start being edited, not yet asked for, is not what the report shows.
    fireEvent.change(screen.getByTestId('custom-start'), { target: { value: '2020-01-01' } });
    restoreEnds(true);
    await waitFor(() => expect(sent('get_custom_range_report')).toHaveLength(2));
    expect(sent('get_custom_range_report')[1].args).toEqual(asked);
  });
});
