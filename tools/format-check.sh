#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks that the C++ sources follow the checked-in .clang-format; lists every file that does
# not and exits non-zero. It changes nothing: `clang-format -i FILE` applies the layout.
#
#   tools/format-check.sh [PATH...]     (default: src tests bench fuzz)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
paths=("$@")
if [ ${#paths[@]} -eq 0 ]; then paths=(src tests bench fuzz); fi

mapfile -t files < <(git ls-files -co --exclude-standard -- "${paths[@]}" |
                     grep -E '\.(cpp|h)$' | while read -r f; do [ -f "$f" ] && echo "$f"; done)
unformatted=()
for file in "${files[@]}"; do
  if ! clang-format --dry-run --Werror "$file" >/dev/null 2>&1; then unformatted+=("$file"); fi
done

if [ ${#unformatted[@]} -gt 0 ]; then
  printf 'not formatted: %s\n' "${unformatted[@]}"
  echo "format-check: ${#unformatted[@]} of ${#files[@]} files differ from .clang-format"
  exit 1
fi
echo "format-check: ${#files[@]} files formatted"
