#!/usr/bin/env bash
# Runs every fuzz target of the fuzz build for FUZZ_SECONDS (default 60) on FUZZ_JOBS processes
# (default: every core), one target after another, then merges the inputs that reach new code
# into tests/fuzz/corpus/<target>/. A crash is saved in tests/fuzz/crashes/<target>/ and fails
# the run; `make test` replays both folders. FUZZ_TARGETS="a b" runs only those targets.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/fuzz}
seconds=${FUZZ_SECONDS:-60}
jobs=${FUZZ_JOBS:-$(nproc)}
only=" ${FUZZ_TARGETS:-} "

# Longest input per target: what the parser meets in practice, with room to spare. The request
# line stays below the depth at which a nested value runs the host out of stack.
declare -A max_len=(
  [request_line]=4096 [front_matter]=12288 [front_matter_patch]=4096 [note_links]=4096
  [search_query]=4096 [site_sources]=8192 [content_config]=8192 [settings_files]=4096
  [git_output]=4096 [release_zip]=65536
)

# Sanitizer reports with function names and lines.
export ASAN_SYMBOLIZER_PATH=${ASAN_SYMBOLIZER_PATH:-$(command -v llvm-symbolizer || true)}

failed=()
shopt -s nullglob
bins=("$build"/tests/fuzz/fuzz_*)
if [ ${#bins[@]} -eq 0 ]; then
  echo "fuzz: no fuzz targets in $build (run make fuzz)" >&2
  exit 1
fi
for bin in "${bins[@]}"; do
  name=${bin##*/fuzz_}
  if [ "$only" != "  " ] && [[ "$only" != *" $name "* ]]; then continue; fi
  corpus=tests/fuzz/corpus/$name
  crashes=tests/fuzz/crashes/$name
  dict=tests/fuzz/dict/$name.dict
  mkdir -p "$corpus" "$crashes"
  work=$(mktemp -d "${TMPDIR:-/tmp}/wexa-fuzz-$name.XXXXXX")
  log=$work.log
  opts=(-max_len="${max_len[$name]:-4096}" -rss_limit_mb=2048 -timeout=5 -max_total_time="$seconds"
        -artifact_prefix="$crashes/" -print_final_stats=1)
  [ -f "$dict" ] && opts+=(-dict="$dict")
  [ "$jobs" -gt 1 ] && opts+=(-fork="$jobs")
  echo "== $name: ${seconds}s on $jobs process(es)"
  # New inputs go to the first folder, so the corpus in the tree changes only through the merge.
  # The targets' scratch folders go with the work folder: a process stopped at the time limit
  # never removes its own.
  mkdir -p "$work.tmp"
  TMPDIR="$work.tmp" "$bin" "${opts[@]}" "$work" "$corpus" >"$log" 2>&1
  status=$?
  runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$')
  rate=$(grep -o 'stat::average_exec_per_sec: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$')
  [ -z "$rate" ] && rate=$(grep -o 'exec/s:\? [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$')
  TMPDIR="$work.tmp" "$bin" -merge=1 -max_len="${max_len[$name]:-4096}" -rss_limit_mb=2048 -timeout=5 "$corpus" "$work" \
    >"$work.merge.log" 2>&1
  size=$(find "$corpus" -type f | wc -l)
  echo "   exec/s ${rate:-?}  runs ${runs:-?}  corpus $size files ($(du -sk --apparent-size "$corpus" | cut -f1) KiB)"
  if [ "$status" -ne 0 ]; then
    echo "   CRASH (exit $status): see $crashes/ and $log"
    grep -m1 -A12 'ERROR: \|==ERROR\|runtime error\|deadly signal' "$log" | sed 's/^/   /'
    failed+=("$name")
  else
    rm -f "$log"
  fi
  rm -rf "$work" "$work.tmp" "$work.merge.log"
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: crashes in ${failed[*]}" >&2
  exit 1
fi
