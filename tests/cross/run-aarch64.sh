#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the unit tests for aarch64 with Debian's cross compiler and runs them under qemu-user.
# The number format tests compare with texts and digests recorded on x86-64, so a pass here
# shows the same bits on a machine without an x87.
#   tests/cross/run-aarch64.sh               the unit tests
#   tests/cross/run-aarch64.sh --exhaustive  also all 2^32 number format patterns (digest only)
# Build trees go to build-aarch64/ (or $KESTREL_CROSS_BUILD).
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${KESTREL_CROSS_BUILD:-$root/build-aarch64}
toolchain=$root/tests/cross/aarch64-toolchain.cmake
exhaustive=${1:-}

if ! command -v aarch64-linux-gnu-g++ >/dev/null || ! command -v qemu-aarch64 >/dev/null; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq g++-aarch64-linux-gnu qemu-user >/dev/null
fi

# Debian ships GoogleTest as source only for foreign architectures: build it once.
gtest=$build/googletest-install
if [ ! -f "$gtest/lib/cmake/GTest/GTestConfig.cmake" ]; then
  cmake -S /usr/src/googletest -B "$build/googletest" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_GMOCK=OFF -DCMAKE_INSTALL_PREFIX="$gtest"
  ninja -C "$build/googletest" install
fi

cmake -S "$root" -B "$build/kestrel" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DGTest_DIR="$gtest/lib/cmake/GTest" -DKESTREL_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKESTREL_WERROR=ON
ninja -C "$build/kestrel" kestrel_unit_tests kestrel_exhaustive_tests

emulator=(qemu-aarch64 -L /usr/aarch64-linux-gnu)
"${emulator[@]}" "$build/kestrel/tests/kestrel_unit_tests"
if [ "$exhaustive" = "--exhaustive" ]; then
  "${emulator[@]}" "$build/kestrel/tests/exhaustive/kestrel_exhaustive_tests"
fi
