#!/usr/bin/env bash
# Starts the desktop program, or says how to use the headless host when there is no display.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/release/src/hosts
# Publishing runs the user's own git with options that came in 2.27 (`merge --autostash`).
git_version=$(git --version 2>/dev/null | sed -n 's/^git version \([0-9]*\)\.\([0-9]*\).*/\1 \2/p' || true)
if [ -z "$git_version" ] || ! awk -v v="$git_version" 'BEGIN { split(v, p, " "); exit !(p[1] > 2 || (p[1] == 2 && p[2] >= 27)) }'; then
  echo "Wexa needs git 2.27 or newer to publish; found: $(git --version 2>/dev/null || echo "no git")."
  exit 1
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "There is no display to open the Wexa window on."
  echo "To use Wexa in a browser instead, run: $bin/wexa-headless --serve [--vault DIR]"
  exit 1
fi
if [ ! -x "$bin/wexa" ]; then
  echo "The desktop program was not built; run: $bin/wexa-headless --serve"
  exit 1
fi
# The launcher entry and the icons the window shows.
bash scripts/install-desktop-entry.sh
exec "$bin/wexa" "$@"
