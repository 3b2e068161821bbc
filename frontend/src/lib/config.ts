// Address of the product's web service; a release build sets it at build time.
// The default is the local service that scripts/run.sh starts beside the
// application. The browser tests point the page at their own service through
// the runner-provided test-host object.
const configuredApiBase: string =
  (typeof window !== 'undefined' && window.__DAYWEAVER_TEST_HOST__?.apiBaseUrl) ||
  (import.meta.env.VITE_API_BASE_URL as string | undefined) ||
  'http://127.0.0.1:18760';

export const API_BASE_URL: string = configuredApiBase.replace(/\/$/, '');

// The operator's contact address named in the legal documents, fixed at build
// time (the build's setting DAYWEAVER_OPERATOR_CONTACT; see vite.config.ts).
export const OPERATOR_CONTACT_EMAIL: string = import.meta.env.VITE_OPERATOR_CONTACT_EMAIL as string;
