import type { ComponentType } from 'react';
import { useTranslation } from 'react-i18next';
import { Card, CardDescription, CardHeader, CardTitle } from '@/components/ui/card';
import { SettingsPage } from '@/settings/SettingsPage';
import type { ViewKey } from '@/stores/ui';
import { LoginPage } from '@/account/LoginPage';
import { FocusPage } from '@/focus/FocusPage';
import { ReportsView } from '@/reports/ReportsView';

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
  heatmap: placeholder('nav.heatmap', 'heatmap'),
  goals: placeholder('nav.goals', 'goals'),
  achievements: placeholder('nav.achievements', 'achievements'),
  reports: ReportsView,
  profile: placeholder('nav.profile', 'profile'),
  settings: SettingsView,
  login: LoginView,
  apps: placeholder('nav.apps', 'apps'),
};

export function viewFor(key: string): ComponentType {
  return (VIEWS as Record<string, ComponentType>)[key] ?? VIEWS.dashboard;
}
