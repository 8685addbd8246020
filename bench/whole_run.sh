#!/usr/bin/env bash
# A whole redirected run of kestrel against a minimal C program that makes the same reads and
# writes, side by side with hyperfine. Usage: bench/whole_run.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-release}
[ -x "$build/kestrel" ] || { cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null; cmake --build "$build" >/dev/null; }
command -v hyperfine >/dev/null || { apt-get update -qq && apt-get install -y -qq hyperfine >/dev/null; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -O2 -o "$work/minimal" bench/minimal_dialogue.c

# Two inputs: the plain three answers, and 1,000 rejected answers before them.
printf '3\r\n7\r\n5\r\n' > "$work/plain.txt"
for i in $(seq 1000); do printf '12X\r\n'; done > "$work/rejected.txt"
printf '3\r\n7\r\n5\r\n' >> "$work/rejected.txt"
for input in plain rejected; do
  "$build/kestrel" < "$work/$input.txt" > "$work/$input.out"
  # hyperfine measures the shell's own start and takes it off both.
  hyperfine --shell=bash --warmup 20 --runs 300 --export-markdown "$work/$input.md" \
    -n "kestrel ($input)" "$build/kestrel < $work/$input.txt > /dev/null" \
    -n "minimal C ($input)" "$work/minimal $work/$input.out < $work/$input.txt > /dev/null"
  cat "$work/$input.md"
done
