#!/usr/bin/env bash
# Runs every benchmark and prints its figures. Nothing here passes or fails on time.
set -uo pipefail
cd "$(dirname "$0")/.."
for b in build/release/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" || echo "(benchmark exited with $?)"
done
for b in bench/*.mjs; do
  [ -f "$b" ] || continue
  echo "== $(basename "$b")"
  node "$b" || echo "(benchmark exited with $?)"
done
