import { defineConfig } from 'vitest/config';
import { resolve } from 'node:path';

// Runs the data-editor benchmark; it prints figures and never fails on time.
export default defineConfig({
  root: resolve(import.meta.dirname),
  test: {
    include: ['data-editor.run.ts'],
    environment: 'jsdom',
    testTimeout: 300_000,
    silent: false,
  },
});
