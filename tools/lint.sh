#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Static analysis of the program's own sources (src/ only): the include-layer rule
# (tools/check-layers.sh), clang-tidy with the checked-in .clang-tidy, and cppcheck with
# tools/cppcheck-suppressions.txt. Exits non-zero on any finding.
#
#   tools/lint.sh [BUILD_DIR]
#
# clang-tidy needs the compile_commands.json of a build; BUILD_DIR defaults to build-release,
# which is configured with the release preset when it has none yet.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-release}
cd "$root"

if [ ! -f "$build/compile_commands.json" ]; then
  if [ $# -gt 0 ]; then
    echo "lint: $build has no compile_commands.json (configure with CMAKE_EXPORT_COMPILE_COMMANDS=ON)" >&2
    exit 2
  fi
  cmake --preset release >/dev/null
fi

status=0
echo "== include layers"
if ! "$root/tools/check-layers.sh"; then
  status=1
fi

# The Windows and the browser layers are checked in their own builds' compilation databases,
# below.
mapfile -t sources < <(find src -name '*.cpp' -not -path 'src/windows/*' -not -path 'src/web/*' |
                       sort)
mapfile -t web_sources < <(find src/web -name '*.cpp' 2>/dev/null | sort)
mapfile -t windows_sources < <(find src/windows -name '*.cpp' 2>/dev/null | sort)

echo "== clang-tidy (${#sources[@]} files)"
tidy_log=$(mktemp)
tidy_db=$(mktemp -d)
trap 'rm -rf "$tidy_log" "$tidy_db"' EXIT
# A source built by two targets has two entries; clang-tidy would check it twice in one run and
# report a header's findings against the pair, so each file keeps its first entry only.
python3 - "$build/compile_commands.json" "$tidy_db/compile_commands.json" <<'PY'
import json, sys
seen, unique = set(), []
for entry in json.load(open(sys.argv[1])):
    if entry["file"] not in seen:
        seen.add(entry["file"])
        unique.append(entry)
json.dump(unique, open(sys.argv[2], "w"), indent=1)
PY
if ! printf '%s\n' "${sources[@]}" |
    xargs -P "$(nproc)" -n 4 clang-tidy -p "$tidy_db" --quiet >"$tidy_log" 2>&1; then
  status=1
fi
if grep -qE '(warning|error):' "$tidy_log"; then
  grep -E -A3 '(warning|error):' "$tidy_log"
  status=1
fi

# The Windows layer with the cross compiler's headers, for clang's MinGW target.
windows_build=${KESTREL_WINDOWS_BUILD:-$root/build-windows}
if [ ${#windows_sources[@]} -gt 0 ]; then
  if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
    echo "== clang-tidy of src/windows: skipped, no MinGW-w64 compiler (g++-mingw-w64-x86-64-posix)"
  else
    [ -f "$windows_build/compile_commands.json" ] || cmake --preset windows >/dev/null
    windows_args=(--extra-arg=--target=x86_64-w64-mingw32 --extra-arg=-nostdinc++)
    while read -r directory; do
      windows_args+=("--extra-arg=-isystem$directory")
    done < <(echo | x86_64-w64-mingw32-g++-posix -std=c++20 -E -x c++ - -v 2>&1 |
             sed -n '/search starts here/,/End of search list/s/^ \(.*\/include\/c++.*\)$/\1/p')
    echo "== clang-tidy of src/windows (${#windows_sources[@]} files)"
    if ! printf '%s\n' "${windows_sources[@]}" |
        xargs -P "$(nproc)" -n 4 clang-tidy -p "$windows_build" --quiet "${windows_args[@]}" \
          >"$tidy_log" 2>&1; then
      status=1
    fi
    if grep -qE '(warning|error):' "$tidy_log"; then
      grep -E -A3 '(warning|error):' "$tidy_log"
      status=1
    fi
  fi
fi

# The browser layer for clang's WebAssembly target with emscripten's headers; the headers of the
# other layers were checked above.
web_build=${KESTREL_WEB_BUILD:-$root/build-web}
if [ ${#web_sources[@]} -gt 0 ]; then
  if [ ! -d /usr/share/emscripten/cache/sysroot ]; then
    echo "== clang-tidy of src/web: skipped, no emscripten (apt-get install emscripten)"
  else
    [ -f "$web_build/compile_commands.json" ] || cmake --preset web >/dev/null
    sysroot=/usr/share/emscripten/cache/sysroot
    web_args=(--extra-arg=--target=wasm32-unknown-emscripten "--extra-arg=--sysroot=$sysroot"
              --extra-arg=-D__EMSCRIPTEN__ "--extra-arg=-isystem$sysroot/include/c++/v1"
              --extra-arg=-Xclang --extra-arg=-iwithsysroot/include/compat
              "--header-filter=$root/src/web/.*")
    echo "== clang-tidy of src/web (${#web_sources[@]} files)"
    if ! printf '%s\n' "${web_sources[@]}" |
        xargs -P "$(nproc)" -n 4 clang-tidy -p "$web_build" --quiet "${web_args[@]}" \
          >"$tidy_log" 2>&1; then
      status=1
    fi
    if grep -qE '(warning|error):' "$tidy_log"; then
      grep -E -A3 '(warning|error):' "$tidy_log"
      status=1
    fi
  fi
fi

echo "== cppcheck"
if ! cppcheck -I src --std=c++20 --language=c++ --library=posix --library=windows \
    --enable=warning,style,performance,portability --inline-suppr \
    --suppressions-list=tools/cppcheck-suppressions.txt --error-exitcode=1 --quiet \
    --template='{file}:{line}: {severity}: {message} [{id}]' -j "$(nproc)" src; then
  status=1
fi

if [ "$status" -ne 0 ]; then
  echo "lint: findings above"
else
  echo "lint: clean"
fi
exit "$status"
