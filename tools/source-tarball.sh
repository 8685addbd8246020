#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The source release: kestrel-<version>.tar.gz with exactly the files git tracks at a commit
# (HEAD unless one is named), under kestrel-<version>/, and no build tree. The version is the
# project's, from CMakeLists.txt. The same commit gives the same bytes: git archive stamps every
# file with the commit's time, and gzip -n leaves out the name and the time of its own.
#   tools/source-tarball.sh [COMMIT [OUTPUT_DIR]]     (default: HEAD, the current directory)
set -euo pipefail
commit=${1:-HEAD}
output_dir=${2:-.}
root=$(cd "$(dirname "$0")/.." && pwd)

version=$(git -C "$root" show "$commit:CMakeLists.txt" |
          sed -n 's/^project(kestrel VERSION \([0-9][0-9.]*\).*/\1/p')
[ -n "$version" ] || { echo "source-tarball: no project version in CMakeLists.txt" >&2; exit 1; }
tarball=$output_dir/kestrel-$version.tar.gz
git -C "$root" archive --format=tar --prefix="kestrel-$version/" "$commit" | gzip -9n >"$tarball.new"
mv "$tarball.new" "$tarball"
echo "$tarball"
