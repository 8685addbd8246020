#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Whole redirected runs of kestrel side by side with what the machine needs for the same job:
# a minimal C program making the same reads and writes, and cat reading the same input. Each
# pair runs alternately (bench/alternate.c); the figures are medians of wall and CPU time.
# Usage: bench/whole_run.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-release}
[ -x "$build/kestrel" ] || { cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null; cmake --build "$build" --target kestrel >/dev/null; }
kestrel=$(realpath "$build/kestrel")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -O2 -o "$work/minimal" bench/minimal_dialogue.c
cc -O2 -o "$work/alternate" bench/alternate.c

# The three answers, and 100,000 rejected answers before them.
printf '3\r\n7\r\n5\r\n' > "$work/plain.txt"
{ head -n 100000 < <(yes '12X') | sed 's/$/\r/'; printf '3\r\n7\r\n5\r\n'; } > "$work/rejected.txt"
# 100 MB of one line, and 100 MB of "12" lines with Unix line ends.
head -c 100000000 /dev/zero | tr '\0' '1' > "$work/line.txt"
head -c 100000000 < <(yes 12) > "$work/short.txt"

for input in plain rejected; do
  "$kestrel" < "$work/$input.txt" > "$work/$input.out" || true
done
echo "== three answers: kestrel / minimal C"
"$work/alternate" 2000 "<$work/plain.txt" "$kestrel" -- "<$work/plain.txt" "$work/minimal" "$work/plain.out"
echo "== 100,000 rejected answers from a file: kestrel / minimal C (one write per 64 KiB)"
"$work/alternate" 50 "<$work/rejected.txt" "$kestrel" -- "<$work/rejected.txt" "$work/minimal" "$work/rejected.out"
for input in line short; do
  echo "== 100 MB ($input) from a file: kestrel / cat file > /dev/null"
  "$work/alternate" 5 "<$work/$input.txt" "$kestrel" -- cat "$work/$input.txt"
  echo "== 100 MB ($input) from a pipe (cat file | kestrel): kestrel / cat file > /dev/null"
  "$work/alternate" 5 "|$work/$input.txt" "$kestrel" -- cat "$work/$input.txt"
done
