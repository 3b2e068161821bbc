import type { ComponentType } from 'react';
import { SettingsPage } from '@/settings/SettingsPage';
import type { ViewKey } from '@/stores/ui';
import { LoginPage } from '@/account/LoginPage';
import { FocusPage } from '@/focus/FocusPage';
import { HeatmapView } from '@/heatmap/HeatmapView';
import { AppsView } from '@/apps/AppsView';
import { DashboardView } from '@/dashboard/DashboardView';
import { TimelineView } from '@/timeline/TimelineView';
import { ReportsView } from '@/reports/ReportsView';
import { GoalsPage } from '@/goals/GoalsPage';
import { AchievementsPage } from '@/achievements/AchievementsPage';
import { ProfilePage } from '@/profile/ProfilePage';

function LoginView() {
  return (
    <div data-testid="view-login">
      <LoginPage framed={false} />
    </div>
  );
}

function AchievementsView() {
  return (
    <div data-testid="view-achievements">
      <AchievementsPage />
    </div>
  );
}

function ProfileView() {
  return (
    <div data-testid="view-profile">
      <ProfilePage />
    </div>
  );
}

function SettingsView() {
  return (
    <div data-testid="view-settings">
      <SettingsPage />
    </div>
  );
}

export const VIEWS: Readonly<Record<ViewKey, ComponentType>> = {
  dashboard: DashboardView,
  focus: FocusPage,
  timeline: TimelineView,
  heatmap: HeatmapView,
  goals: GoalsPage,
  achievements: AchievementsView,
  reports: ReportsView,
  profile: ProfileView,
  settings: SettingsView,
  login: LoginView,
  apps: AppsView,
};

export function viewFor(key: string): ComponentType {
  return (VIEWS as Record<string, ComponentType>)[key] ?? VIEWS.dashboard;
}
