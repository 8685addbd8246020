#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs lintian on the package and prints its whole report. Fails on any error, and on any
# warning that is not one of the kept ones (KEPT_LIST: one tag a line, then why it is kept).
#   lintian_check.sh PACKAGE_DIR KEPT_LIST
set -eu
dir=$1
kept=$2
deb=$(ls "$dir"/kestrel_*.deb)
report=$dir/lintian.txt
lintian --display-info --pedantic "$deb" >"$report" 2>&1 || true
echo "== lintian $(lintian --version | sed 's/^Lintian v//') on $(basename "$deb")"
cat "$report"
status=0
if grep -q '^E: ' "$report"; then
  echo "lintian_check: errors above" >&2
  status=1
fi
tags=$(grep -q '^W: ' "$report" && sed -n 's/^W: [^ ]* \([^ ]*\).*/\1/p' "$report" | sort -u || true)
for tag in $tags; do
  if ! grep -q "^$tag[ :]" "$kept"; then
    echo "lintian_check: warning $tag is not in $kept" >&2
    status=1
  fi
done
exit $status
