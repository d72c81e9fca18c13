import { defineConfig } from 'vite';
import { svelte } from '@sveltejs/vite-plugin-svelte';
import { resolve } from 'node:path';
import { readdirSync, existsSync } from 'node:fs';

// Test builds (WEXA_HARNESS=1) add the pages of ui/harness/ on the same origin; release builds
// never contain them.
const harness = process.env.WEXA_HARNESS === '1';
const root = resolve(import.meta.dirname);
const input: Record<string, string> = { index: resolve(root, 'index.html') };
if (harness && existsSync(resolve(root, 'harness'))) {
  for (const f of readdirSync(resolve(root, 'harness')))
    if (f.endsWith('.html')) input[`harness/${f.slice(0, -5)}`] = resolve(root, 'harness', f);
}

export default defineConfig({
  root,
  base: './',
  plugins: [svelte()],
  // Workers are module workers, like the page's own scripts.
  worker: { format: 'es' },
  build: {
    outDir: harness ? resolve(root, 'dist-harness') : resolve(root, 'dist'),
    emptyOutDir: true,
    // Inline scripts are blocked by the security policy: every script is its own file.
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    rollupOptions: { input },
  },
});
