#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The include-layer rule: a layer of src/ includes only itself and the layers below it.
#
#   numeric, ports   nothing else of the project
#   platform         ports
#   windows          ports (the Windows build's system layer, beside platform)
#   console_out      ports, numeric
#   console_in       ports, numeric, console_out
#   program          anything
#
# Prints every project include against the rule and exits non-zero when there is one.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

declare -A allowed=(
  [numeric]="numeric"
  [ports]="ports"
  [platform]="platform ports"
  [windows]="windows ports"
  [console_out]="console_out ports numeric"
  [console_in]="console_in console_out ports numeric"
  [program]="program console_in console_out platform ports numeric"
)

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
  while IFS=: read -r line target; do
    target_layer=${target%%/*}
    if [ "$target_layer" = "$target" ] || [[ " ${allowed[$layer]} " != *" $target_layer "* ]]; then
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
