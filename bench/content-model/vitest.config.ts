import { defineConfig } from 'vitest/config';
import { resolve } from 'node:path';

// Runs the content-model benchmark in Node; it prints figures and never fails on time.
export default defineConfig({
  root: resolve(import.meta.dirname),
  test: {
    include: ['content-model.run.ts'],
    environment: 'node',
    testTimeout: 300_000,
    silent: false,
  },
});
