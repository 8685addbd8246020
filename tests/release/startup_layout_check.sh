#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The start-up layout of the built program, which a short run pays for page by page: each page
# touched for the first time is a page fault, about 0.3 % of a three-answer run. Fails when one
# of the rules that keep those pages few is broken:
#   - the data relocated at start-up (GNU_RELRO) fits one page (CMakeLists.txt, and the tables of
#     actions that hold numbers rather than pointers: line_editor.cpp, screen_driver.cpp);
#   - the small statics of the layers are in .data, not behind the big buffers in .bss
#     (-fno-zero-initialized-in-bss on every layer, CMakeLists.txt);
#   - main's process object starts in the page that the program's data ends in (main.cpp);
#   - no copy relocation, which makes the loader touch a page of the C library's data (the
#     environment comes as main's third argument, not as environ);
#   - with the C++ run-time linked in (KESTREL_STATIC_RUNTIME), no shared C++ or GCC library.
#
#   tests/release/startup_layout_check.sh BINARY [static-runtime]
set -euo pipefail
binary=$1
static_runtime=${2:-}
page=4096
status=0
fail() {
  echo "startup layout: $*"
  status=1
}

# GNU_RELRO: its start and its end (which the linker rounds up to a page) in one page; what
# is left is the part of that page before it.
read -r relro_start relro_size < <(readelf -lW "$binary" | awk '$1 == "GNU_RELRO" { print $3, $6 }')
relro_start=$((relro_start))
relro_size=$((relro_size))
if [ $((relro_start / page)) -ne $(((relro_start + relro_size - 1) / page)) ]; then
  fail "the relocated data ($relro_size bytes from $(printf '%#x' "$relro_start")) spans more than one page"
else
  echo "relocated data: $relro_size bytes in one page, $((relro_start % page)) bytes to spare"
fi

# Sections by name: address and size.
section() {
  readelf -SW "$binary" | sed -n "s/^ *\[ *[0-9]*\] $1 *[A-Z_]* *\([0-9a-f]*\) [0-9a-f]* \([0-9a-f]*\) .*/0x\1 0x\2/p"
}
read -r data_address data_size < <(section '\.data')
read -r bss_address bss_size < <(section '\.bss')
data_address=$((data_address))
data_size=$((data_size))
bss_address=$((bss_address))
bss_size=$((bss_size))
data_end=$((data_address + data_size))
bss_end=$((bss_address + bss_size))

# The objects in .bss: the process object and the big buffers, and nothing small of ours.
while read -r address size name; do
  address=$((0x$address))
  [ "$address" -ge "$bss_address" ] && [ "$address" -lt "$bss_end" ] || continue
  case $size in 0x*) size=$((size)) ;; esac  # readelf writes big sizes in hexadecimal
  if [ "$size" -lt "$page" ] && [ "$name" != "completed.0" ]; then
    fail "a small static in .bss, behind the big buffers: $name ($size bytes)"
  fi
done < <(readelf -sW "$binary" | awk '$4 == "OBJECT" { print $2, $3, $8 }')

# main's process object: its first bytes in the page the data ends in.
process=$(readelf -sW "$binary" | awk '$4 == "OBJECT" && $8 == "_ZN12_GLOBAL__N_17processE" { print $2 }')
if [ -z "$process" ]; then
  fail "no process object in the symbol table"
elif [ $((0x$process / page)) -ne $(((data_end - 1) / page)) ]; then
  fail "the process object starts at 0x$process, not in the page the data ends in ($(printf '%#x' "$data_end"))"
else
  echo "process object: at 0x$process, $((0x$process - data_end)) bytes behind the data, in its page"
fi

if readelf -rW "$binary" | grep -q '_COPY '; then
  fail "copy relocations: $(readelf -rW "$binary" | grep '_COPY ' | awk '{ print $5 }' | tr '\n' ' ')"
fi

if [ "$static_runtime" = static-runtime ] &&
   readelf -dW "$binary" | grep -E 'NEEDED.*(libstdc\+\+|libgcc_s)'; then
  fail "the C++ run-time is linked as a shared library"
fi

[ "$status" -eq 0 ] && echo "startup layout: as laid out"
exit "$status"
