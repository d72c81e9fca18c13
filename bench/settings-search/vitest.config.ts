import { defineConfig } from 'vitest/config';
import { resolve } from 'node:path';

// Runs the settings-search benchmark; it prints figures and never fails on time.
export default defineConfig({
  root: resolve(import.meta.dirname),
  test: {
    include: ['settings-search.run.ts'],
    environment: 'node',
    testTimeout: 300_000,
    hookTimeout: 60_000,
    silent: false,
  },
});
