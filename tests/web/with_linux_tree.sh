#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a test of the WebAssembly build that needs the Linux build beside it (its binary or its
# end-to-end tests): skipped (status 77) with the reason when that tree has not been built,
# unless KESTREL_REQUIRE_WEB is set, as the test command sets it.
#   with_linux_tree.sh FILE_NEEDED COMMAND [ARGUMENT...]
needed=$1
shift
if [ ! -x "$needed" ]; then
  echo "the Linux build is not there ($needed): cmake --build --preset release first"
  [ -n "${KESTREL_REQUIRE_WEB:-}" ] && exit 1
  exit 77
fi
exec "$@"
