#!/usr/bin/env bash
# Starts the desktop program, or says how to use the headless host when there is no display.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/release/src/hosts
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "There is no display to open the Wexa window on."
  echo "To use Wexa in a browser instead, run: $bin/wexa-headless --serve [--vault DIR]"
  exit 1
fi
if [ ! -x "$bin/wexa" ]; then
  echo "The desktop program was not built; run: $bin/wexa-headless --serve"
  exit 1
fi
exec "$bin/wexa" "$@"
