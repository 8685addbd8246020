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

command -v clang-format >/dev/null || { echo "format-check: clang-format is not installed" >&2; exit 2; }
# A checkout owned by another user (CI running as root) is still listed; a listing that fails or
# finds nothing is an error, never a pass on no files.
listing=$(git -c safe.directory="$root" ls-files -co --exclude-standard -- "${paths[@]}") ||
  { echo "format-check: git ls-files failed" >&2; exit 2; }
mapfile -t files < <(printf '%s\n' "$listing" | grep -E '\.(cpp|h)$' |
                     while read -r f; do [ -f "$f" ] && echo "$f"; done)
[ ${#files[@]} -gt 0 ] || { echo "format-check: no sources found" >&2; exit 2; }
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
