#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The include-layer rule: a layer of src/ includes only itself and the layers below it.
#
#   numeric, ports      nothing else of the project
#   terminal_encoding   ports
#   platform            ports, terminal_encoding (the Linux system layer)
#   windows             ports, terminal_encoding (the Windows build's system layer)
#   web                 ports, terminal_encoding (the browser build's system layer)
#   console_out         ports, numeric
#   console_in          ports, numeric, console_out
#   program             anything but a platform
#
# A platform's main.cpp is the composition root of its program, above every layer: it includes
# its own platform and anything but another platform.
# Prints every project include against the rule and exits non-zero when there is one.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

declare -A allowed=(
  [numeric]="numeric"
  [ports]="ports"
  [terminal_encoding]="terminal_encoding ports"
  [platform]="platform ports terminal_encoding"
  [windows]="windows ports terminal_encoding"
  [web]="web ports terminal_encoding"
  [console_out]="console_out ports numeric"
  [console_in]="console_in console_out ports numeric"
  [program]="program console_in console_out terminal_encoding ports numeric"
)
platforms=(platform windows web)

status=0
checked=0
while IFS= read -r file; do
  layer=${file#src/}
  layer=${layer%%/*}
  if [ -z "${allowed[$layer]+set}" ]; then
    echo "$file: src/$layer is not a layer of the include rule (tools/check-layers.sh)"
    status=1
    continue
  fi
  checked=$((checked + 1))
  rule=${allowed[$layer]}
  if [[ " ${platforms[*]} " == *" $layer "* && ${file##*/} == main.cpp ]]; then
    rule="$layer program ${allowed[program]}"
  fi
  while IFS=: read -r line target; do
    target_layer=${target%%/*}
    if [ "$target_layer" = "$target" ] || [[ " $rule " != *" $target_layer "* ]]; then
      echo "$file:$line: $layer includes \"$target\", against the layer rule"
      status=1
    fi
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" |
           sed -E 's/^([0-9]+):[^"]*"([^"]*)".*/\1:\2/' || true)
done < <(find src -name '*.h' -o -name '*.cpp' | sort)

if [ "$status" -ne 0 ]; then
  echo "layers: includes against the rule above"
else
  echo "layers: $checked files include downwards only"
fi
exit "$status"
