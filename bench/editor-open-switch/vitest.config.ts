import { defineConfig } from 'vitest/config';
import { resolve } from 'node:path';

// Runs the editor benchmark with the end-to-end support; it prints figures and never fails on time.
export default defineConfig({
  root: resolve(import.meta.dirname),
  test: {
    include: [process.env.WEXA_BENCH_FILE ?? 'editor-open-switch.run.ts'],
    environment: 'node',
    testTimeout: 600_000,
    hookTimeout: 120_000,
    silent: false,
  },
});
