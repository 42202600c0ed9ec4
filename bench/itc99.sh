#!/usr/bin/env bash
# Runs the ITC'99 designs end to end (ufm import -> ufm analyse -> loopcut) and
# prints one table row per design.  Skips cleanly (status 77) when the designs
# are absent; status 1 when a design fails a step.  ITC99_ONLY="b01 b02"
# limits the run to those designs.
#   bench/itc99.sh [DESIGN_DIR] [WORK_DIR] [BIN_DIR]
set -uo pipefail
cd "$(dirname "$0")/.."
bin=${3:-$PWD/build/bin}
src=${1:-$PWD/../shared/itc99}
work=${2:-/tmp/ufm-itc99}
if [ ! -d "$src" ]; then
  echo "itc99: no designs in $src, skipped"
  exit 77
fi
src=$(cd "$src" && pwd)
bin=$(cd "$bin" && pwd)
mkdir -p "$work" && cd "$work" || exit 1
echo "| design | elements | registers | joins | constant inputs | element ports | RO paths | DELTA entries | loops cut | scan registers | ufm check | yosys s | import s | analyse s / peak MB | loopcut s / peak MB |"
echo "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|"
status=0
for f in "$src"/b*.v; do
  d=$(basename "$f" .v)
  if [ -n "${ITC99_ONLY:-}" ] && [[ " $ITC99_ONLY " != *" $d "* ]]; then continue; fi
  "$bin/ufm" import "$f" -o "$d" > "$d.imp" 2>&1 || { echo "| $d | import failed |"; status=1; continue; }
  /usr/bin/time -f '%e %M' -o "$d.t2" "$bin/ufm" analyse "$d" -o "$d.ufm" > "$d.an" 2> "$d.anerr" || { echo "| $d | analyse failed |"; status=1; continue; }
  /usr/bin/time -f '%e %M' -o "$d.t3" "$bin/loopcut" "$d.ufm" > "$d.lc" 2>&1 || { echo "| $d | loopcut failed |"; status=1; continue; }
  # The check must pass on the analysed model and on the loop-free one.
  "$bin/ufm" check "$d.ufm" > "$d.ck0" 2>&1
  rc0=$?
  "$bin/ufm" check "$d"_noloop.ufm > "$d.ck" 2>&1
  rc=$?
  [ $rc -eq 0 ] || [ $rc -eq 3 ] || { echo "| $d | written model unreadable |"; status=1; continue; }
  ck="pass / pass"
  if [ $rc0 -ne 0 ] || [ $rc -ne 0 ]; then
    ck="$([ $rc0 -eq 0 ] && echo pass || echo FAIL) / $([ $rc -eq 0 ] && echo pass || echo FAIL)"
    status=1
  fi
  jn=$(grep -o '[0-9]* joins inserted' "$d.imp" | grep -o '^[0-9]*')
  cn=$(grep -o '[0-9]* input ports tied' "$d.imp" | grep -o '^[0-9]*')
  el=$(grep '  elements:' "$d.an" | grep -o 'elements: [0-9]*' | grep -o '[0-9]*')
  rg=$(grep '  elements:' "$d.an" | grep -o 'registers: [0-9]*' | grep -o '[0-9]*')
  po=$(grep '  ports:' "$d.an" | grep -o '[0-9]* of elements' | grep -o '^[0-9]*')
  ro=$(grep '  paths:' "$d.an" | grep -o 'paths: [0-9]*' | grep -o '[0-9]*')
  de=$(grep '^\$DELTA' "$d.ufm" | tr -cd ';' | wc -c)
  cuts=$(grep -c 'RO/DELTA' "$d.lc")
  sc=$(grep 'scan registers:' "$d.an" | tail -1 | sed 's/.*scan registers: //' | grep -o '[0-9]* (' | wc -l)
  ys=$(grep -o 'yosys [0-9.]* s' "$d.imp" | grep -o '[0-9.]*')
  is=$(grep -o 'import [0-9.]* s' "$d.imp" | grep -o '[0-9.]*')
  read -r at am < "$d.t2"
  read -r lt lm < "$d.t3"
  echo "| $d | $el | $rg | $jn | $cn | $po | $ro | $de | $cuts | $sc | $ck | $ys | $is | $at / $((am / 1024)) | $lt / $((lm / 1024)) |"
done
exit $status
