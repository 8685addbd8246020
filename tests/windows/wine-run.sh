#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a Windows program of the tests under wine, in the prefix $KESTREL_WINEPREFIX, with wine's
# own messages off. Without wine it skips (exit status 77) and says why, or fails when
# KESTREL_REQUIRE_WINE=1 asks for wine.
#   wine-run.sh PROGRAM [ARGUMENT...]
#   wine-run.sh --make-prefix     a fresh prefix, and a wine server that stays for the tests
#   wine-run.sh --end-prefix      ends that prefix's wine server
set -eu
if ! command -v wine >/dev/null 2>&1 || ! command -v wineserver >/dev/null 2>&1; then
  if [ "${KESTREL_REQUIRE_WINE:-0}" = 1 ]; then
    echo "wine-run.sh: wine is required but not installed (apt-get install wine wine64)" >&2
    exit 1
  fi
  echo "skipped: wine is not installed (apt-get install wine wine64)"
  exit 77
fi
export WINEDEBUG=-all
export WINEPREFIX="${KESTREL_WINEPREFIX:?the prefix of the test run}"
export WINEARCH=win64
case "${1:-}" in
  --make-prefix)
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    # Idle for at most a minute, one server serves every test of the run from one start (a
    # server started after wineboot's has ended did not stay, and each start then took seconds).
    wineserver -p60 </dev/null >/dev/null 2>&1
    # Its messages go to a file: the processes it leaves running would hold the pipe open.
    wine wineboot --init </dev/null >"$WINEPREFIX.log" 2>&1
    echo "wine prefix made in $WINEPREFIX"
    ;;
  --end-prefix)
    [ -d "$WINEPREFIX" ] && wineserver -k 2>/dev/null || true
    ;;
  *)
    exec wine "$@"
    ;;
esac
