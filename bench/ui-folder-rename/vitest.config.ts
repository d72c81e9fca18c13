import { defineConfig } from 'vitest/config';
import { resolve } from 'node:path';

// Runs the folder-rename benchmark with the end-to-end support; it prints figures and never fails on time.
export default defineConfig({
  root: resolve(import.meta.dirname),
  test: {
    include: ['ui-folder-rename.run.ts'],
    environment: 'node',
    testTimeout: 1_800_000,
    hookTimeout: 600_000,
    silent: false,
  },
});
