import { defineConfig } from 'vitest/config';
import type { Plugin } from 'vite';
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

// The display face, upright and italic (one variable file each, weights
// 300-600 used), served at fixed addresses that index.html declares. Only the
// Latin subset: the face sets the product's name and headings in Latin script.
const DISPLAY_FACES: Record<string, string> = {
  'fonts/CormorantGaramond-Regular.woff2': 'cormorant-garamond-latin-wght-normal.woff2',
  'fonts/CormorantGaramond-Italic.woff2': 'cormorant-garamond-latin-wght-italic.woff2',
};

function readFace(file: string): Uint8Array {
  const node = (globalThis as unknown as {
    process: { getBuiltinModule(id: 'node:fs'): { readFileSync(path: URL): Uint8Array } };
  }).process;
  return node.getBuiltinModule('node:fs').readFileSync(
    new URL(`./node_modules/@fontsource-variable/cormorant-garamond/files/${file}`, import.meta.url),
  );
}

function displayFaces(): Plugin {
  return {
    name: 'dayweaver-display-faces',
    configureServer(server) {
      server.middlewares.use((req, res, next) => {
        const url = (req as { url?: string }).url ?? '';
        const file = DISPLAY_FACES[url.split('?')[0].replace(/^\//, '')];
        if (!file) return next();
        const out = res as unknown as { setHeader(name: string, value: string): void; end(body: Uint8Array): void };
        out.setHeader('Content-Type', 'font/woff2');
        out.end(readFace(file));
      });
    },
    generateBundle() {
      for (const [fileName, file] of Object.entries(DISPLAY_FACES)) {
        this.emitFile({ type: 'asset', fileName, source: readFace(file) });
      }
    },
  };
}

export default defineConfig({
  plugins: [react(), tailwindcss(), displayFaces()],
  define: { 'import.meta.env.VITE_OPERATOR_CONTACT_EMAIL': JSON.stringify(operatorContact()) },
  resolve: { alias: { '@': decodeURIComponent(new URL('./src', import.meta.url).pathname) } },
  build: { outDir: 'dist', emptyOutDir: true, assetsInlineLimit: 0, chunkSizeWarningLimit: 2000 },
  test: { environment: 'jsdom', include: ['src/**/*.test.{ts,tsx}'], setupFiles: ['src/test/setup.ts'], testTimeout: 20000 },
});
