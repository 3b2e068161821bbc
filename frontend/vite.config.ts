import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';
import tailwindcss from '@tailwindcss/vite';

// The contact named in the legal texts. Unset, the build speaks for the local
// web service that runs beside it, operated by the account building it here.
function operatorContact(): string {
  const env = (globalThis as unknown as { process: { env: Record<string, string | undefined> } }).process.env;
  const given = env.VITE_OPERATOR_CONTACT_EMAIL?.trim();
  if (given) return given;
  return `${env.USER || env.LOGNAME || 'root'}@localhost`;
}

export default defineConfig({
  plugins: [react(), tailwindcss()],
  define: { 'import.meta.env.VITE_OPERATOR_CONTACT_EMAIL': JSON.stringify(operatorContact()) },
  resolve: { alias: { '@': decodeURIComponent(new URL('./src', import.meta.url).pathname) } },
  build: { outDir: 'dist', emptyOutDir: true, assetsInlineLimit: 0, chunkSizeWarningLimit: 2000 },
  test: { environment: 'jsdom', include: ['src/**/*.test.{ts,tsx}'], setupFiles: ['src/test/setup.ts'], testTimeout: 20000 },
});
