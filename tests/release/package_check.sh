#!/bin/sh
# SPDX-License-Identifier: MIT
# Unpacks the Debian package that CPack built into a scratch root (dpkg -x, no installation) and
# checks it as a user would meet it: its name and control fields, the files and where they are,
# the installed program's options and a whole dialogue, and its manual page through man -l.
#   package_check.sh PACKAGE_DIR VERSION
set -eu
dir=$1
version=$2
arch=$(dpkg --print-architecture)
deb=$dir/kestrel_${version}_${arch}.deb
fail() { echo "package_check: $*" >&2; exit 1; }

[ -f "$deb" ] || fail "no $deb; the directory holds: $(ls "$dir")"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = kestrel ] || fail "package name $(field Package)"
[ "$(field Version)" = "$version" ] || fail "version $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "architecture $(field Architecture)"
field Depends | grep -q 'libc6 (>= ' || fail "no versioned libc6 dependency: $(field Depends)"
field Description | grep -q 'three numbers' || fail "description: $(field Description)"

root=$dir/root
rm -rf "$root"
dpkg -x "$deb" "$root"
for file in usr/bin/kestrel usr/share/man/man1/kestrel.1.gz usr/share/doc/kestrel/copyright \
    usr/share/doc/kestrel/changelog.gz usr/share/doc/kestrel/README.md \
    usr/share/doc/kestrel/LICENSE usr/share/doc/kestrel/CHANGELOG.md; do
  [ -f "$root/$file" ] || fail "not in the package: $file"
done
unexpected=$(cd "$root" && find . -type f | grep -v -e '^./usr/bin/' -e '^./usr/share/' || true)
[ -z "$unexpected" ] || fail "files outside /usr/bin and /usr/share: $unexpected"
# gzip -9n: no file name (flag byte 3 is 0) and no time stamp (bytes 4 to 7 are 0).
header=$(od -An -tx1 -N8 "$root/usr/share/man/man1/kestrel.1.gz" | tr -d ' \n')
[ "$header" = 1f8b080000000000 ] || fail "manual page not compressed with gzip -n: $header"

program=$root/usr/bin/kestrel
"$program" --version | head -n 1 | grep -qx "kestrel $version" || fail "--version: $("$program" --version)"
# A whole dialogue, compared through od so that the CR LF line ends are seen as they are.
result=$(printf '3\r\n7\r\n5\r\n' | "$program" | od -An -c | tr -s ' \n' ' ')
case $result in
  *"E N B U Y U K D E G E R = 7 \r \n "*) ;;
  *) fail "the installed program's dialogue: $result" ;;
esac

# The page as man shows it, with its warnings (on standard error) counted as failures.
errors=$dir/man.errors
page=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$root/usr/share/man/man1/kestrel.1.gz" 2>"$errors")
[ ! -s "$errors" ] || fail "man -l warns: $(cat "$errors")"
echo "$page" | grep -q '^NAME' || fail "man -l shows no NAME section"
echo "$page" | grep -q "kestrel $version" || fail "man -l shows no version $version"
echo "package_check: $deb unpacks, runs and shows its manual page"
