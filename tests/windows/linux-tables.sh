#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs end-to-end tests of the Linux build's test program against kestrel.exe under wine: the
# tables hold the Linux program's bytes, and the comparisons run both programs.
#   linux-tables.sh E2E_TEST_PROGRAM KESTREL_UNDER_WINE GTEST_FILTER
# Skips (77) when the Linux tree is not built, or fails when KESTREL_REQUIRE_WINE=1.
set -eu
tests=$1
under_wine=$2
filter=$3
if [ ! -x "$tests" ]; then
  if [ "${KESTREL_REQUIRE_WINE:-0}" = 1 ]; then
    echo "linux-tables.sh: $tests is not built (cmake --build --preset release)" >&2
    exit 1
  fi
  echo "skipped: the Linux build's end-to-end tests are not built ($tests)"
  exit 77
fi
KESTREL_PROGRAM_UNDER_TEST=$under_wine exec "$tests" --gtest_filter="$filter"
