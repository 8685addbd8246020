#!/usr/bin/env bash
# Builds kestrel and runs every check: the tests as released and under AddressSanitizer with
# UndefinedBehaviorSanitizer, static analysis, the fuzz targets for a bounded time, and the
# number tests built for aarch64 under qemu. Installs what a fresh machine lacks (as root).
#   tools/test.sh            everything
#   tools/test.sh quick      the release build's tests only
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-all}
fuzz_seconds=${KESTREL_FUZZ_SECONDS:-60}

packages=(cmake g++ ninja-build libgtest-dev libbenchmark-dev tmux groff-base man-db locales)
[ "$mode" = quick ] || packages+=(clang clang-tidy cppcheck libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p"); done
if [ ${#missing[@]} -gt 0 ]; then
  echo "== installing: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# A test that skips itself says why; the reasons reach the log however the run ends.
report_skips() {
  local log
  for log in build-*/Testing/Temporary/LastTest.log; do
    [ -f "$log" ] || continue
    grep -h -A1 ': Skipped$' "$log" | grep -v '^--$' | sed "s|^|skipped in ${log%%/*}: |" || true
  done
}
trap report_skips EXIT

steps=0
step() { echo; echo "== $*"; steps=$((steps + 1)); }

step "release build and tests"
cmake --workflow --preset release
if [ "$mode" = quick ]; then exit 0; fi

step "sanitizer build and tests"
cmake --workflow --preset asan

step "static analysis and layout"
tools/lint.sh build-release
tools/format-check.sh

step "fuzz targets, ${fuzz_seconds} s each"
fuzz/run-all.sh "$fuzz_seconds"

step "number tests on aarch64 under qemu"
tests/cross/run-aarch64.sh

step "slow end-to-end tests: 1 GB inputs"
cmake --preset release -DKESTREL_SLOW_TESTS=ON >/dev/null
cmake --build --preset release
ctest --test-dir build-release -L slow -j 2 --output-on-failure
cmake --preset release -DKESTREL_SLOW_TESTS=OFF >/dev/null  # the default run stays quick

echo
echo "checks: $steps passed, 0 failed"
