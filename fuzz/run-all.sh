#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the fuzz targets (preset "fuzz", clang with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a bounded time from its committed seed corpus.
#
#   fuzz/run-all.sh [SECONDS] [TARGET...]
#
# SECONDS is the time per target (default 60). Without TARGETs every fuzz/*_fuzz.cpp runs. The
# targets run at the same time (KESTREL_FUZZ_JOBS limits how many), so the whole run takes
# about SECONDS.
# The corpus is copied to a temporary directory, so a run never changes the repository; inputs
# that crash are kept in the directory printed at the end. Exits non-zero when any target finds
# a crash, a leak, a time-out or undefined behaviour.
set -euo pipefail

seconds=${1:-60}
shift || true
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for source in "$root"/fuzz/*_fuzz.cpp; do
    if [ -f "$source" ]; then targets+=("$(basename "$source" .cpp)"); fi
  done
fi

cmake --preset fuzz -S "$root" >/dev/null
cmake --build --preset fuzz --target "${targets[@]}"

work=$(mktemp -d "${TMPDIR:-/tmp}/kestrel-fuzz.XXXXXX")

# One target for SECONDS from its seeds; its log and outcome in $work/<name>/.
run_target() {
  local target=$1 name=${1%_fuzz}
  local binary="$build/fuzz/$target" corpus="$work/$name/corpus" artifacts="$work/$name/artifacts"
  mkdir -p "$corpus" "$artifacts"
  if [ -d "$root/fuzz/corpus/$name" ]; then cp -R "$root/fuzz/corpus/$name"/. "$corpus"/; fi
  local options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
                 -artifact_prefix="$artifacts/")
  if [ -f "$root/fuzz/$name.dict" ]; then options+=(-dict="$root/fuzz/$name.dict"); fi
  echo "$(find "$corpus" -type f | wc -l)" >"$work/$name/seeds"
  if "$binary" "${options[@]}" "$corpus" >"$work/$name/log" 2>&1; then
    echo passed >"$work/$name/outcome"
  else
    echo failed >"$work/$name/outcome"
  fi
}

# The targets run side by side, as many at a time as KESTREL_FUZZ_JOBS says (default: all of
# them), so that the step takes about SECONDS whatever their number; each one's time is wall
# time, so on few cores each simply runs fewer inputs.
jobs=${KESTREL_FUZZ_JOBS:-${#targets[@]}}
echo "== ${#targets[@]} targets, ${seconds}s each, $jobs at a time"
running=0
for target in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  run_target "$target" &
  running=$((running + 1))
done
wait || true

failed=()
for target in "${targets[@]}"; do
  name=${target%_fuzz}
  echo "== $target: from $(cat "$work/$name/seeds" 2>/dev/null || echo 0) seeds"
  if [ "$(cat "$work/$name/outcome" 2>/dev/null)" = passed ]; then
    grep -E '^(Done|stat::number_of_executed_units)' "$work/$name/log" || true
  else
    echo "!! $target failed; log and crashing inputs in $work/$name"
    tail -n 40 "$work/$name/log"
    failed+=("$target")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing failed: ${failed[*]}"
  exit 1
fi
rm -rf "$work"
echo "fuzzing passed: ${targets[*]}"
