#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks what `cpack --preset windows` made, under wine in a prefix of its own:
#   the zip: kestrel.exe, README, LICENSE and CHANGELOG with CR LF line ends, the program runs;
#   the installer, run silently: the files in Program Files, the folder on the user's PATH
#   (behind what was there), the installed program found by a command through PATH; the
#   uninstaller, run silently: the folder and the PATH entry gone, the rest of PATH kept.
#   tests/windows/package-check.sh [BUILD_DIR]      (default build-windows)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build-windows}" && pwd)
version=$(sed -n 's/^CPACK_PACKAGE_VERSION:.*=//p; s/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' \
          "$build/CPackConfig.cmake" | head -n 1)
name=kestrel-$version-win64
export WINEDEBUG=-all WINEARCH=win64 WINEPREFIX=$build/package-prefix
work=$(mktemp -d)
trap 'WINEPREFIX=$WINEPREFIX wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
fail() { echo "package-check: $*" >&2; exit 1; }
answers=$'3\r\n7\r\n5\r\n'
expected=$' VERILEN UC SAYI ARASINDA EN BUYUK OLANI BULAN PROGRAM\r\n BIRINCI SAYIYI GIRIN? 3\r\n IKICI SAYIYI GIRIN? 7\r\n UCUNCU SAYIYI GIRIN? 5\r\nEN BUYUK DEGER = 7 \r\n'

# The dialogue of a program run under wine, compared byte for byte.
check_dialogue() {
  local what=$1 got
  shift
  got=$(printf '%s' "$answers" | wine "$@" | od -An -c)
  [ "$got" = "$(printf '%s' "$expected" | od -An -c)" ] || fail "$what: not the dialogue: $got"
}

echo "== $name.zip"
[ -f "$build/$name.zip" ] || fail "no $build/$name.zip"
(cd "$work" && cmake -E tar xf "$build/$name.zip")
for file in kestrel.exe README.md LICENSE.txt CHANGELOG.md; do
  [ -f "$work/$name/$file" ] || fail "the zip has no $name/$file"
done
for text in README.md LICENSE.txt CHANGELOG.md; do
  bare=$(awk '!/\r$/ { n++ } END { print n + 0 }' "$work/$name/$text")
  [ "$bare" -eq 0 ] || fail "$text: $bare lines end without a carriage return"
done
dlls=$(x86_64-w64-mingw32-objdump -p "$work/$name/kestrel.exe" | sed -n 's/^\tDLL Name: //p' |
       tr 'A-Z' 'a-z' | sort | tr '\n' ' ')
[ "$dlls" = "kernel32.dll msvcrt.dll " ] || fail "kestrel.exe needs more than Windows' own: $dlls"

rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
wine wineboot --init </dev/null >"$WINEPREFIX.log" 2>&1
wineserver -w  # the prefix is whole once the processes of its making have ended
wineserver -p30 </dev/null >/dev/null 2>&1
check_dialogue "the zip's kestrel.exe" "$work/$name/kestrel.exe"
echo "the zip holds the program and its texts with CR LF line ends; the program runs"

echo "== $name.exe"
[ -f "$build/$name.exe" ] || fail "no $build/$name.exe"
program_files=$WINEPREFIX/drive_c/Program\ Files/kestrel
user_path() { wine reg query 'HKCU\Environment' /v Path 2>/dev/null | tr -d '\r' |
              sed -n 's/^ *Path *REG_[A-Z_]* *//p'; }
wine reg add 'HKCU\Environment' /v Path /t REG_EXPAND_SZ /d 'C:\tools' /f >/dev/null
wine "$build/$name.exe" /S
for file in kestrel.exe README.md LICENSE.txt CHANGELOG.md Uninstall.exe; do
  [ -f "$program_files/$file" ] || fail "the installer put no $file in Program Files\\kestrel"
done
[ "$(user_path)" = 'C:\tools;C:\Program Files\kestrel' ] || fail "user PATH after install: $(user_path)"
got=$(wine cmd /c 'kestrel --version' | head -n 1 | tr -d '\r')
[ "${got%% *}" = kestrel ] || fail "kestrel is not found through PATH: $got"
check_dialogue "the installed kestrel.exe" 'C:\Program Files\kestrel\kestrel.exe'
echo "installed in Program Files, on the user's PATH, runs"

wine 'C:\Program Files\kestrel\Uninstall.exe' /S
# The uninstaller goes on in a copy of itself; its work is awaited up to a deadline.
for _ in $(seq 1 300); do
  [ -e "$program_files" ] || break
  sleep 0.1
done
[ ! -e "$program_files" ] || fail "Program Files\\kestrel is still there after the uninstaller"
for _ in $(seq 1 100); do
  [ "$(user_path)" = 'C:\tools' ] && break
  sleep 0.1
done
[ "$(user_path)" = 'C:\tools' ] || fail "user PATH after uninstall: $(user_path)"
echo "uninstalled: the folder and its PATH entry are gone, the rest of PATH is kept"
