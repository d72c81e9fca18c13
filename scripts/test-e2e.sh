#!/usr/bin/env bash
# End-to-end tests: the real UI in Debian's Chromium against wexa-headless --serve, and the
# desktop host under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -f tests/e2e/vitest.config.ts ]; then
  npx vitest run --config tests/e2e/vitest.config.ts
fi
if [ -x tests/gtk/run.sh ]; then
  bash tests/gtk/run.sh
fi
