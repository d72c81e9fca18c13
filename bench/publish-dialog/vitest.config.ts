import { defineConfig } from 'vitest/config';
import { resolve } from 'node:path';

// Runs the publish dialog benchmark with the end-to-end support; it prints figures and never fails on time.
export default defineConfig({
  root: resolve(import.meta.dirname),
  test: {
    include: ['publish-dialog.run.ts'],
    environment: 'node',
    testTimeout: 600_000,
    hookTimeout: 300_000,
    silent: false,
  },
});
