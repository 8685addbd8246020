#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the fuzz targets (preset "fuzz", clang with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a bounded time from its committed seed corpus.
#
#   fuzz/run-all.sh [SECONDS] [TARGET...]
#
# SECONDS is the time per target (default 60). Without TARGETs every fuzz/*_fuzz.cpp runs.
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
failed=()
for target in "${targets[@]}"; do
  name=${target%_fuzz}
  binary="$build/fuzz/$target"
  corpus="$work/$name/corpus"
  artifacts="$work/$name/artifacts"
  mkdir -p "$corpus" "$artifacts"
  if [ -d "$root/fuzz/corpus/$name" ]; then cp -R "$root/fuzz/corpus/$name"/. "$corpus"/; fi
  options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
           -artifact_prefix="$artifacts/")
  if [ -f "$root/fuzz/$name.dict" ]; then options+=(-dict="$root/fuzz/$name.dict"); fi

  echo "== $target: ${seconds}s from $(find "$corpus" -type f | wc -l) seeds"
  if "$binary" "${options[@]}" "$corpus" >"$work/$name/log" 2>&1; then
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
