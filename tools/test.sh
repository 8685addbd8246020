#!/usr/bin/env bash
# Builds kestrel and runs every test. Installs what a fresh machine lacks (needs root for that).
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
packages=(cmake g++ ninja-build libgtest-dev libbenchmark-dev tmux groff-base man-db)
missing=()
for p in "${packages[@]}"; do dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p"); done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
ctest --test-dir build -j "$jobs" --output-on-failure
