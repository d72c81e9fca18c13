import { defineConfig } from 'vitest/config';
import { svelte } from '@sveltejs/vite-plugin-svelte';
import { resolve } from 'node:path';

// Runs the ui-links benchmark; it prints figures and never fails on time.
export default defineConfig({
  root: resolve(import.meta.dirname),
  plugins: [svelte()],
  resolve: { conditions: ['browser'] },
  test: {
    include: ['ui-links.run.ts'],
    environment: 'jsdom',
    environmentOptions: { jsdom: { url: 'https://unit.test/' } },
    testTimeout: 300_000,
    silent: false,
  },
});
