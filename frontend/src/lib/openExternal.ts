import { openUrl } from './bridge';

// An outside address always goes to the user's default browser. When the
// shell cannot open it, a new browser window is the fallback; the main view
// itself never navigates away from the application. In the application's own
// window a new window would go to the same desktop opener that just failed,
// so there the failure is the answer: the promise rejects and the caller says
// that no browser opened.
export async function openExternal(url: string): Promise<void> {
  try {
    await openUrl(url);
    return;
  } catch (e) {
    console.error('open external url failed:', e);
    if (window.__DAYWEAVER__) throw e;
  }
  // With "noopener" the browser never hands back the new window, so there is
  // nothing to check here.
  window.open(url, '_blank', 'noopener,noreferrer');
}

/**
 * Sends clicks on outside links to openExternal instead of letting them
 * navigate the page. A link that handled its own click (and prevented the
 * navigation) is left to that handler, so it opens once.
 */
export function installExternalLinkGuard(): void {
  document.addEventListener('click', (e) => {
    if (e.defaultPrevented) return;
    const anchor = (e.target as Element | null)?.closest?.('a[href]') as HTMLAnchorElement | null;
    if (!anchor) return;
    const href = anchor.getAttribute('href') ?? '';
    if (!/^https?:\/\//i.test(href)) return;
    e.preventDefault();
    void openExternal(href);
  });
}
