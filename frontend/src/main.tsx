import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import './i18n';
import './index.css';
import { installErrorLogging, installLifecycleLogging } from './lib/logger';
import { installExternalLinkGuard } from './lib/openExternal';
import { AppRoot } from './shell/AppRoot';

installErrorLogging();
installLifecycleLogging();
installExternalLinkGuard();

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <AppRoot />
  </StrictMode>,
);
