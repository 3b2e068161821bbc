// Session store seen by the start gates. This stand-in keeps the session in
// memory and signs in without a web service; the account module replaces it
// with the real client while keeping this interface.
import { create } from 'zustand';

export type AuthStatus = 'unknown' | 'checking' | 'authenticated' | 'unauthenticated';

export interface AuthUser {
  id: string;
  email: string;
  name: string;
}

interface AuthState {
  status: AuthStatus;
  user: AuthUser | null;
  initialized: boolean;
  initialize: () => Promise<void>;
  signIn: (email: string, name?: string) => void;
  signOut: () => void;
}

export const useAuthStore = create<AuthState>()((set, get) => ({
  status: 'unknown',
  user: null,
  initialized: false,
  initialize: async () => {
    if (get().initialized) return;
    set({ status: 'checking' });
    set({ status: 'unauthenticated', initialized: true });
  },
  signIn: (email, name) =>
    set({ status: 'authenticated', user: { id: email, email, name: name ?? email.split('@')[0] } }),
  signOut: () => set({ status: 'unauthenticated', user: null }),
}));
