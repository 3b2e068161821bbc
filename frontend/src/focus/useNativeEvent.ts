import { useEffect, useRef } from 'react';
import { listen, type Unlisten } from '@/lib/bridge';

/** Follows a native event from mount to unmount. */
export function useNativeEvent<T>(event: string, handler: (payload: T) => void): void {
  const latest = useRef(handler);
  latest.current = handler;
  useEffect(() => {
    let alive = true;
    let unlisten: Unlisten | null = null;
    void listen<T>(event, (payload) => latest.current(payload)).then((u) => {
      if (alive) unlisten = u;
      else void u();
    });
    return () => {
      alive = false;
      if (unlisten) void unlisten();
    };
  }, [event]);
}
