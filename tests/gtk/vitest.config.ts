import { defineConfig } from 'vitest/config';
import { resolve } from 'node:path';

// The desktop host under Xvfb (tests/gtk/run.sh starts the X server). One program at a time:
// each test owns the display's only window.
export default defineConfig({
  root: resolve(import.meta.dirname),
  test: {
    include: ['**/*.test.ts'],
    environment: 'node',
    testTimeout: 60_000,
    hookTimeout: 30_000,
    fileParallelism: false,
  },
});
