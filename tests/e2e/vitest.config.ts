import { defineConfig } from 'vitest/config';
import { availableParallelism } from 'node:os';
import { resolve } from 'node:path';

// End-to-end tests: the real UI in Debian's Chromium against the real core (wexa-headless
// --serve, one per test). The programs come from build/release (WEXA_BUILD_DIR overrides).
export default defineConfig({
  root: resolve(import.meta.dirname),
  test: {
    include: ['**/*.test.ts'],
    environment: 'node',
    // Limits catch a hang, never slowness (the benchmarks and CI's own budget see that): a test
    // that boots the app twice, or a poll for what follows a write, takes several times longer on
    // two busy cores than alone. Vitest's own poll limit is one second.
    testTimeout: 90_000,
    hookTimeout: 90_000,
    expect: { poll: { timeout: 15_000 } },
    pool: 'forks',
    // Each worker runs a Chromium and a host: more workers than cores (CI may give two) only
    // makes every test slower until the waits of some run out.
    maxWorkers: Math.max(1, Math.min(4, availableParallelism())),
  },
});
