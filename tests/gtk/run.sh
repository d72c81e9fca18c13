#!/usr/bin/env bash
# The desktop host's smoke tests, under a virtual X server of their own.
set -euo pipefail
cd "$(dirname "$0")/../.."
exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
  npx vitest run --config tests/gtk/vitest.config.ts "$@"
