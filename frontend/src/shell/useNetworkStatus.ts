import { useCallback, useEffect, useState } from 'react';

export interface NetworkStatus {
  checked: boolean;
  checking: boolean;
  issue?: 'offline';
  retry: () => void;
}

// Only the web view's own online flag is consulted: no request leaves the machine.
export function useNetworkStatus(): NetworkStatus {
  const [state, setState] = useState<{ checked: boolean; checking: boolean; issue?: 'offline' }>({
    checked: false,
    checking: false,
  });
  const check = useCallback(() => {
    setState((s) => ({ ...s, checking: true }));
    setState({ checked: true, checking: false, issue: navigator.onLine ? undefined : 'offline' });
  }, []);
  useEffect(() => {
    check();
    const offline = () => setState({ checked: true, checking: false, issue: 'offline' });
    window.addEventListener('online', check);
    window.addEventListener('offline', offline);
    return () => {
      window.removeEventListener('online', check);
      window.removeEventListener('offline', offline);
    };
  }, [check]);
  return { ...state, retry: check };
}
