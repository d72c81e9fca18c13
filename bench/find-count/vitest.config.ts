import { defineConfig } from 'vitest/config';
import { resolve } from 'node:path';

// Runs the find-count benchmark; it prints figures and never fails on time.
export default defineConfig({
  root: resolve(import.meta.dirname),
  test: {
    include: ['find-count.run.ts'],
    environment: 'jsdom',
    testTimeout: 300_000,
    silent: false,
  },
});
