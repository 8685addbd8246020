#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs two builds of kestrel on the same inputs, from a file and from a pipe, and reports every
# input on which their output, standard error or exit status differ. The inputs: the committed
# seeds of the fuzz targets, a table of edge cases of the line editor, and random inputs made of
# digits, letters, control bytes and line ends in varied proportions.
#
#   tools/compare-runs.sh OLD_BINARY NEW_BINARY [RANDOM_INPUTS]
set -euo pipefail
old=$1
new=$2
count=${3:-2000}
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/kestrel-compare.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in"

cp "$root"/fuzz/corpus/whole_run/* "$work/in/" 2>/dev/null || true
i=0
for f in "$root"/fuzz/corpus/*/*; do cp "$f" "$work/in/seed_$i"; i=$((i + 1)); done
python3 - "$work/in" "$count" <<'PY'
import os, random, sys
out, count = sys.argv[1], int(sys.argv[2])
def put(name, data):
    with open(os.path.join(out, name), 'wb') as f: f.write(data)
# Control bytes before, inside and after a run; runs ending at every place of a word; the limit.
n = 0
for c in list(range(32)) + [127]:
    for pos in range(0, 18):
        line = b'1' * pos + bytes([c]) + b'2' * (17 - pos)
        put('control_%d_%d' % (c, pos), b'1\r\n' + line + b'\r\n3\r\n4\r\n5\r\n')
for length in range(0, 40):
    put('run_%d' % length, b'7' * length + b'\r\n' + b'8' * length + b'\n\r\n9\r\n')
for length in range(240, 270):
    put('limit_%d' % length, b'1' * length + b'\r\n2\r\n3\r\n')
    put('limit_insert_%d' % length, b'\x12' + b'1' * length + b'\r\n2\r\n3\r\n')
put('issue', b'1\r\n1234567\x1f\r\n3\r\n')
alphabets = [b'0123456789', b'0123456789.,E-+ \r\n', bytes(range(256)),
             b'12\n\r\x12\x1d\x1c\x08\x7f\t\x0b\x0c\x01\x19 X,', b'1\n' * 5 + b'\r']
for k in range(count):
    r = random.Random(k)
    a = alphabets[k % len(alphabets)]
    size = r.choice([5, 20, 100, 300, 1000, 5000, 70000])
    put('random_%d' % k, bytes(r.choice(a) for _ in range(size)))
PY

differ=0
total=0
for input in "$work"/in/*; do
  for feed in file pipe; do
    for build in old new; do
      binary=$old
      [ "$build" = new ] && binary=$new
      status=0
      if [ "$feed" = file ]; then
        "$binary" <"$input" >"$work/$build.out" 2>"$work/$build.err" || status=$?
      else
        cat "$input" | "$binary" >"$work/$build.out" 2>"$work/$build.err" || status=$?
      fi
      echo "$status" >>"$work/$build.err"
    done
    total=$((total + 1))
    if ! cmp -s "$work/old.out" "$work/new.out" || ! cmp -s "$work/old.err" "$work/new.err"; then
      echo "differ ($feed): $(basename "$input")"
      differ=$((differ + 1))
    fi
  done
done
echo "compared $total runs: $differ differ"
[ "$differ" -eq 0 ]
