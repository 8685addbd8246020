#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds kestrel and runs every check: the tests as released and under AddressSanitizer with
# UndefinedBehaviorSanitizer, static analysis, the fuzz targets for a bounded time, the number
# tests built for aarch64 under qemu, the 1 GB input tests, the source tarball and the Debian
# package built from it (tests/release/debian_package.sh), the Windows build under wine, and the
# WebAssembly build under node and in headless Chromium, and a small sample of one-token changes
# to the sources that the tests must catch.
# Installs what a fresh machine lacks (as root). Every step runs even when one before it failed;
# the last line counts the steps that passed and failed, and the exit status is non-zero if any
# failed.
#   tools/test.sh            everything
#   tools/test.sh quick      the release build's tests only
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-all}
fuzz_seconds=${KESTREL_FUZZ_SECONDS:-60}

packages=(cmake g++ ninja-build git libgtest-dev libbenchmark-dev tmux groff-base man-db mandoc
          locales)
[ "$mode" = quick ] || packages+=(clang clang-format clang-tidy cppcheck libclang-rt-14-dev python3
                                  g++-aarch64-linux-gnu qemu-user
                                  build-essential debhelper dpkg-dev devscripts lintian
                                  diffoscope-minimal g++-mingw-w64-x86-64-posix wine wine64 nsis
                                  emscripten chromium)
missing=()
for p in "${packages[@]}"; do dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p"); done
# node and npm count when they run, whichever package brought them: a node of another
# distribution's build carries its own npm, and Debian's npm package cannot go beside it.
if [ "$mode" != quick ]; then
  command -v node >/dev/null 2>&1 || missing+=(nodejs)
  command -v npm >/dev/null 2>&1 || missing+=(npm)
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "== installing: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi
# tmux is installed above: a terminal test that cannot find it fails here instead of skipping
# (the one skip a terminal test has in the release tree).
export KESTREL_REQUIRE_TMUX=1

# Each skipped test with its reason (the line after gtest's "Skipped"), taken from a tree's last
# CTest run right after it, and listed together before the summary (or when the run is cut off).
skips=$(mktemp)
collect_skips() {
  local tree=$1
  awk -v tree="$tree" '
    /^[0-9]+\/[0-9]+ Test: / { sub(/^[0-9]+\/[0-9]+ Test: /, ""); name = $0 }
    /: Skipped$/ { getline reason; print "skipped in " tree ": " name ": " reason }' \
    "$tree/Testing/Temporary/LastTest.log" >>"$skips" 2>/dev/null || true
}
report_skips() { sort -u "$skips"; }
reported=0
trap '[ "$reported" = 1 ] || report_skips; rm -f "$skips"' EXIT

release_tests() {
  local status=0
  cmake --workflow --preset release || status=$?
  collect_skips build-release
  return "$status"
}
sanitizer_tests() {
  local status=0
  cmake --workflow --preset asan || status=$?
  collect_skips build-asan
  return "$status"
}
static_analysis() {
  tools/lint.sh build-release
  tools/format-check.sh
}
fuzzing() { fuzz/run-all.sh "$fuzz_seconds"; }
aarch64_tests() { tests/cross/run-aarch64.sh; }
# The slow tests are registered in every tree and left out of its default run by their label;
# the exhaustive sweeps (minutes, `ctest --preset exhaustive`) are left to a run by hand.
slow_tests() {
  cmake --build --preset release
  local status=0
  ctest --preset slow || status=$?
  collect_skips build-release
  return "$status"
}
# A small fixed sample of one-token changes to src/ (tools/mutants.py, in its own copy of the
# tree under /tmp): every change must fail a test, or be listed in tests/MUTANTS.md as one that
# nothing observable tells apart. The full samples are a run by hand (README).
mutation_sample() {
  python3 tools/mutants.py --seed ci --count 24 --min-per-layer 2 --jobs 1 --build-jobs 2 \
    --test-jobs 2 --check
}
# The source tarball, two package builds from it, lintian, hardening-check and the autopkgtest.
debian_package() { tests/release/debian_package.sh; }

# kestrel.exe cross-built with MinGW-w64 and tested under wine, in one wine prefix made for the
# run: its unit tests, the Linux build's end-to-end tables and random runs against it (the
# release tree is built by the first step), then its zip and installer made and checked. Plain
# ctest skips the wine tests without wine; this step requires it.
windows_tests() {
  local status=0
  cmake --build --preset release
  KESTREL_REQUIRE_WINE=1 cmake --workflow --preset windows || status=$?
  collect_skips build-windows
  [ "$status" -eq 0 ] && tests/windows/package-check.sh build-windows
}
# The WebAssembly build and its site (npm ci fetches xterm.js and playwright-core as locked),
# its tests under node beside the Linux build (number digests, redirected tables, random inputs)
# and the terminal scenarios in headless Chromium; none of them may be skipped.
web_tests() {
  cmake --build --preset release
  local status=0
  KESTREL_REQUIRE_WEB=1 cmake --workflow --preset web || status=$?
  collect_skips build-web
  return "$status"
}

passed=0
failed=0
failed_steps=()
step() {
  local name=$1 start=$SECONDS status
  shift
  echo
  echo "== $name"
  set +e
  (set -e; "$@")
  status=$?
  set -e
  if [ "$status" -eq 0 ]; then
    passed=$((passed + 1))
    echo "== $name: passed in $((SECONDS - start)) s"
  else
    failed=$((failed + 1))
    failed_steps+=("$name")
    echo "== $name: FAILED (status $status) after $((SECONDS - start)) s"
  fi
}

step "release build and tests" release_tests
if [ "$mode" != quick ]; then
  step "sanitizer build and tests" sanitizer_tests
  step "static analysis and layout" static_analysis
  step "fuzz targets, ${fuzz_seconds} s each" fuzzing
  step "number tests on aarch64 under qemu" aarch64_tests
  step "slow end-to-end tests: 1 GB inputs" slow_tests
  step "source tarball and Debian package" debian_package
  step "windows: kestrel.exe under wine" windows_tests
  step "web: the WebAssembly build in node and headless Chromium" web_tests
  step "mutation sample: 28 one-token changes the tests must catch" mutation_sample
fi

echo
report_skips
reported=1
[ "$failed" -eq 0 ] || printf 'failed: %s\n' "${failed_steps[@]}"
echo "checks: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
