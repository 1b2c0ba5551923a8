#!/usr/bin/env bash
# Fails when a source file includes a header of a higher layer. The order is the one the build
# uses (KELPO_LAYERS in CMakeLists.txt), from the bottom: a layer may include only itself and
# the layers below it. Relative includes that climb out of a folder are refused as well, since
# they would step around the rule.
set -euo pipefail
root=${1:-"$(cd "$(dirname "$0")/.." && pwd)"}
layers=$(sed -n '/^set(KELPO_LAYERS/,/)/p' "$root/CMakeLists.txt" |
  sed 's/set(KELPO_LAYERS//; s/)//' | tr -s ' \n' '\n' | sed '/^$/d')
declare -A rank
i=0
for layer in $layers; do
  rank[$layer]=$i
  i=$((i + 1))
done
[ "$i" -gt 0 ] || { echo "check-layers: no layer order found in CMakeLists.txt" >&2; exit 2; }

failures=0
while IFS= read -r file; do
  rel=${file#"$root/src/"}
  own=${rel%%/*}
  [ -n "${rank[$own]+x}" ] || continue  # main.cpp and the like sit above every layer
  while IFS=: read -r line text; do
    target=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)".*/\1/' <<<"$text")
    if [[ $target == *..* ]]; then
      echo "$rel:$line: relative include \"$target\" steps out of its folder"
      failures=$((failures + 1))
      continue
    fi
    dir=${target%%/*}
    [ "$dir" != "$target" ] || continue  # a header beside the file
    [ -n "${rank[$dir]+x}" ] || continue  # not one of ours
    if [ "${rank[$dir]}" -gt "${rank[$own]}" ]; then
      echo "$rel:$line: $own includes \"$target\" of the higher layer $dir"
      failures=$((failures + 1))
    fi
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
done < <(find "$root/src" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)

if [ "$failures" -gt 0 ]; then
  echo "check-layers: $failures upward include(s); layer order (bottom first): $(echo $layers)"
  exit 1
fi
echo "check-layers: no upward include; layer order (bottom first): $(echo $layers)"
