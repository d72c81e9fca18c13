import { defineConfig } from 'vitest/config';
import { svelte } from '@sveltejs/vite-plugin-svelte';
import { resolve } from 'node:path';

export default defineConfig({
  root: resolve(import.meta.dirname),
  plugins: [svelte()],
  resolve: process.env.VITEST ? { conditions: ['browser'] } : undefined,
  test: {
    include: ['**/*.test.ts'],
    environment: 'jsdom',
    // Not a host origin: unit tests install a fake bridge instead.
    environmentOptions: { jsdom: { url: 'https://unit.test/' } },
    // Limits catch a hang, never slowness (that is the benchmarks' job): a file's first test
    // also pays for its imports, which on two busy cores can take longer than vitest's 5 s.
    testTimeout: 30_000,
    hookTimeout: 180_000,
  },
});
