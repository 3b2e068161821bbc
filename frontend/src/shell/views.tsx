import type { ComponentType } from 'react';
import { useTranslation } from 'react-i18next';
import { Card, CardDescription, CardHeader, CardTitle } from '@/components/ui/card';
import { SettingsPage } from '@/settings/SettingsPage';
import type { ViewKey } from '@/stores/ui';
import { LoginPage } from '@/account/LoginPage';
import { FocusPage } from '@/focus/FocusPage';
import { HeatmapView } from '@/heatmap/HeatmapView';
import { AppsView } from '@/apps/AppsView';
import { ReportsView } from '@/reports/ReportsView';
import { AchievementsPage } from '@/achievements/AchievementsPage';
import { ProfilePage } from '@/profile/ProfilePage';

function placeholder(titleKey: string, view: string): ComponentType {
  return function PlaceholderView() {
    const { t } = useTranslation();
    return (
      <div className="p-6" data-testid={`view-${view}`}>
        <Card>
          <CardHeader>
            <CardTitle>{t(titleKey)}</CardTitle>
            <CardDescription>{t('common.noData')}</CardDescription>
          </CardHeader>
        </Card>
      </div>
    );
  };
}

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
  dashboard: placeholder('nav.dashboard', 'dashboard'),
  focus: FocusPage,
  timeline: placeholder('nav.timeline', 'timeline'),
  heatmap: HeatmapView,
  goals: placeholder('nav.goals', 'goals'),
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
