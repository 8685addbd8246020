#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The source release and the Debian package, checked as a distribution would take them:
#  1. the source tarball (tools/source-tarball.sh) holds exactly the files git tracks at HEAD,
#     with their contents and executable bits, and no build tree;
#  2. the source package and the binary packages are built from that tarball (as the upstream
#     one) with dpkg-buildpackage, which runs the unit tests;
#  3. a second build, later, in another folder, with another time zone and umask, as another
#     user and without the tests, gives byte-identical .deb files (diffoscope shows what differs
#     if they do not), and a second tarball is byte-identical to the first;
#  4. lintian --pedantic --display-info reports nothing on the source and binary packages that
#     their override files do not explain;
#  5. the compiler and linker took every flag dpkg-buildflags gives, and hardening-check passes
#     on the installed program;
#  6. the package holds the program, which says the release's version, the manual page, the
#     user's README, the upstream change log and the Debian files, compressed as Debian wants
#     them, every file stamped with the time of the Debian changelog's last entry;
#  7. the package's autopkgtest (debian/tests) passes against the package unpacked in a
#     scratch root, the way autopkgtest runs it, without installing it on this machine.
#   tests/release/debian_package.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
work=$(mktemp -d "${TMPDIR:-/tmp}/kestrel-package.XXXXXX")
# The scratch folder goes when all passed; after a failure it stays, with the build logs.
trap 'if [ $? -eq 0 ]; then rm -rf "$work"; else echo "debian_package: kept $work" >&2; fi' EXIT
jobs=$(nproc)
[ "$jobs" -le 8 ] || jobs=8
fail() {
  echo "debian_package: $*" >&2
  exit 1
}

# 1. The tarball against git's index of HEAD: path, mode and blob of every file.
tarball=$(tools/source-tarball.sh HEAD "$work")
name=$(basename "$tarball" .tar.gz)
version=${name#kestrel-}
git ls-tree -r HEAD | awk '{ print ($1 == "100755" ? "x" : "-"), $3, $4 }' | sort >"$work/tracked"
mkdir "$work/unpacked"
tar -xzf "$tarball" -C "$work/unpacked"
(cd "$work/unpacked/$name" && find . -type f -printf '%P\n' | sort >"$work/files" &&
  git hash-object --no-filters --stdin-paths <"$work/files" >"$work/blobs" &&
  while read -r file; do [ -x "$file" ] && echo x || echo -; done <"$work/files" >"$work/modes")
paste -d ' ' "$work/modes" "$work/blobs" "$work/files" | sort >"$work/archived"
if ! diff -u "$work/tracked" "$work/archived"; then
  fail "$tarball differs from the tracked files (above: - tracked, + in the tarball)"
fi
[ -z "$(find "$work/unpacked/$name" -mindepth 1 -type d -empty)" ] || fail "empty folders in $tarball"
echo "source tarball: $name.tar.gz, $(wc -l <"$work/files") files, exactly the tracked ones"

# 2. and 3. Two builds of the tarball. Each leaves its .deb files beside its source folder.
#    As root, the second build runs as nobody (the package needs no root to build).
build() {
  local dir=$1 as=()
  shift
  mkdir -p "$dir"
  tar -xzf "$tarball" -C "$dir"
  if [ "$1" = as-nobody ]; then
    shift
    chmod 755 "$work"
    chown -R nobody "$work/second"
    as=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups env HOME="$dir")
  fi
  # Binary packages only, unless the upstream tarball is there for a source package.
  local what=-b
  [ ! -f "$dir/kestrel_$version.orig.tar.gz" ] || what=-F
  if ! (cd "$dir/$name" && "${as[@]}" env "$@" dpkg-buildpackage -us -uc $what >"$dir/build.log" 2>&1); then
    tail -n 60 "$dir/build.log"
    fail "dpkg-buildpackage failed in $dir (log above)"
  fi
}
first=$work/first
second=$work/second/in/another/folder
start=$SECONDS
# The first build makes the source package too, from the tarball as the upstream one.
mkdir -p "$first"
cp "$tarball" "$first/kestrel_$version.orig.tar.gz"
build "$first" DEB_BUILD_OPTIONS="parallel=$jobs" TZ=UTC
grep -E '^[0-9]+% tests passed' "$first/build.log" ||
  fail "the build ran no unit tests (log: $first/build.log)"
echo "build with the unit tests: $((SECONDS - start)) s"
start=$SECONDS
other_user=()
[ "$(id -u)" -ne 0 ] || ! id nobody >/dev/null 2>&1 || other_user=(as-nobody)
(umask 002 && build "$second" "${other_user[@]}" DEB_BUILD_OPTIONS="parallel=$jobs nocheck" \
  DEB_BUILD_PROFILES=nocheck TZ=Asia/Tokyo)
echo "second build, without the tests${other_user:+, as nobody}: $((SECONDS - start)) s"
arch=$(dpkg --print-architecture)
mapfile -t debs < <(cd "$first" && ls kestrel_"$version"-*_"$arch".deb kestrel-dbgsym_"$version"-*_"$arch".deb)
different=0
for deb in "${debs[@]}"; do
  if cmp "$first/$deb" "$second/$deb"; then
    echo "reproducible: $deb ($(stat -c %s "$first/$deb") bytes, sha256 $(sha256sum <"$first/$deb" | cut -c1-16))"
  else
    different=1
    command -v diffoscope >/dev/null && diffoscope "$first/$deb" "$second/$deb" || true
  fi
done
[ "$different" -eq 0 ] || fail "the two builds differ (diffoscope above)"
tools/source-tarball.sh HEAD "$work/second" >/dev/null
cmp "$tarball" "$work/second/$name.tar.gz" || fail "two tarballs of HEAD differ"
echo "reproducible: $name.tar.gz"

# 4. lintian judges the whole upload: the source package, both binary packages and the build
#    information.
changes=$(ls "$first"/kestrel_*_"$arch".changes)
grep -q " kestrel_$version-[^ ]*\.dsc$" "$changes" || fail "$changes holds no source package"
echo "== lintian $(lintian --version | sed 's/^Lintian v//') --pedantic --display-info"
lintian --pedantic --display-info "$changes" >"$work/lintian.txt" 2>"$work/lintian.err" || true
# As root lintian says so on standard error; anything else there is shown and fails.
grep -v '^running with root privileges is not recommended!$' "$work/lintian.err" >&2 &&
  fail "lintian failed (above)"
if [ -s "$work/lintian.txt" ]; then
  cat "$work/lintian.txt"
  fail "lintian reports the tags above; fix each or explain it in debian/kestrel.lintian-overrides" \
    "(the binary package) or debian/source/lintian-overrides"
fi
echo "lintian: nothing to report on $(basename "$changes") (the overrides and their reasons:" \
  "debian/kestrel.lintian-overrides, debian/source/lintian-overrides)"

# 5. Every compile of the program's sources has each of dpkg-buildflags' compiler flags and the
#    program's link each of its linker flags, as the build asks for them (debian/rules).
source_dir=$first/$name
flags() {
  (cd "$source_dir" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1")
}
compile_flags=$(flags CPPFLAGS; flags CXXFLAGS)
link_flags=$(flags LDFLAGS)
compiles=$(grep -E " -c [^ ]*/src/[^ ]*\.cpp$" "$first/build.log") || fail "no compile lines in the log"
links=$(grep -E " -o kestrel " "$first/build.log") || fail "no link line of kestrel in the log"
for flag in $compile_flags; do
  missing=$(grep -cvF -- " $flag " <<<"$compiles" || true)
  [ "$missing" -eq 0 ] || fail "$missing compiles of src/ lack $flag"
done
for flag in $link_flags; do
  grep -qF -- " $flag " <<<"$links" || fail "the link of kestrel lacks $flag"
done
echo "build flags: $(wc -l <<<"$compiles") compiles and the link with all of dpkg-buildflags':" \
  $compile_flags $link_flags
scratch=$work/root
dpkg -x "$first/kestrel_${version}-"*"_$arch.deb" "$scratch"
# Debian 12's dpkg-buildflags does not turn on control-flow protection (its C library's start
# files lack it, so no program linked with them can have it), and stack clash protection comes
# out as unknown, which passes; fortification is checked above in the flags, since the program
# has no call that it can check at run time (the override file says why).
hardening-check --nocfprotection --nofortify "$scratch/usr/bin/kestrel"

# 6. The files, their compression and their time stamps.
doc=usr/share/doc/kestrel
expected="usr/bin/kestrel
$doc/README.md.gz
$doc/changelog.Debian.gz
$doc/changelog.gz
$doc/copyright
usr/share/lintian/overrides/kestrel
usr/share/man/man1/kestrel.1.gz"
files=$(cd "$scratch" && find . -type f -printf '%P\n' | sort)
[ "$files" = "$expected" ] || fail "the package holds: $files"
said=$("$scratch/usr/bin/kestrel" --version | head -n 1)
[ "$said" = "kestrel $version" ] || fail "the program built from the tarball says: $said"
zcat "$scratch/$doc/changelog.gz" | cmp - "$source_dir/CHANGELOG.md" ||
  fail "changelog.gz is not CHANGELOG.md"
readme=$(zcat "$scratch/$doc/README.md.gz")
grep -q '^## Exit codes$' <<<"$readme" || fail "the installed README has no exit codes"
! grep -qE 'tools/test.sh|cmake ' <<<"$readme" || fail "the installed README holds build steps"
for gz in "$scratch/$doc"/*.gz "$scratch/usr/share/man/man1/kestrel.1.gz"; do
  # gzip -9n: no file name (flag byte 3 is 0) and no time stamp (bytes 4 to 7 are 0).
  header=$(od -An -tx1 -N8 "$gz" | tr -d ' \n')
  [ "$header" = 1f8b080000000000 ] || fail "$gz is not compressed with gzip -n: $header"
done
stamp=$(date -u -d "@$(cd "$source_dir" && dpkg-parsechangelog -STimestamp)" '+%Y-%m-%d %H:%M:%S')
for deb in "${debs[@]}"; do
  others=$(dpkg-deb --fsys-tarfile "$first/$deb" | TZ=UTC tar -tv --full-time | grep -vF " $stamp " || true)
  [ -z "$others" ] || fail "files of $deb not stamped $stamp: $others"
done
echo "package: $(wc -l <<<"$files") files as expected, each stamped $stamp (the changelog's time)"

# 7. autopkgtest runs each test of debian/tests/control from the source folder's top, with the
#    package's programs on the PATH and a scratch folder of its own in AUTOPKGTEST_TMP, and
#    fails a test that writes to standard error. Tests that depend on the package (@) and ask
#    for nothing else are run so here; a control file that asks for more (other dependencies,
#    restrictions, a Test-Command) needs autopkgtest itself, and stops the check until then.
control=$source_dir/debian/tests/control
unknown=$(grep -v -e '^#' -e '^$' -e '^Tests: ' -e '^Depends: @$' "$control" || true)
[ -z "$unknown" ] || fail "debian/tests/control asks for what this check does not do: $unknown"
tests=$(sed -n 's/^Tests: *//p' "$control")
[ -n "$tests" ] || fail "debian/tests/control names no test"
for test in $tests; do
  mkdir -p "$work/autopkgtest/$test"
  echo "== autopkgtest $test"
  (cd "$source_dir" && PATH="$scratch/usr/bin:$PATH" AUTOPKGTEST_TMP="$work/autopkgtest/$test" \
    "debian/tests/$test" 2>"$work/autopkgtest/$test.stderr") || fail "autopkgtest $test failed"
  [ ! -s "$work/autopkgtest/$test.stderr" ] ||
    fail "autopkgtest $test wrote to standard error: $(cat "$work/autopkgtest/$test.stderr")"
done
echo "debian_package: $name builds, reproduces, passes lintian and its autopkgtest"
