#!/usr/bin/env bash
# The figures of two builds side by side, in one sitting, on the same inputs:
# loading and writing a generated model, loopcut on a model of 1,000,000
# paths, the database import (`ufm analyse --stop-after import`) of a
# generated database of 1,000,000 gates, and the path search of ITC'99 b14
# (`--stop-after paths`) when ../shared/itc99 and Yosys are there.  Every
# pair of outputs is compared byte for byte.
#   bench/side_by_side.sh BEFORE_BIN AFTER_BIN [WORK_DIR]
# BEFORE_BIN and AFTER_BIN are build/bin folders (loopcut, ufm, model_io,
# gen_model, gen_db).  Wall times from one hyperfine run each.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 BEFORE_BIN AFTER_BIN [WORK_DIR]" >&2; exit 1; }
before=$(cd "$1" && pwd)
after=$(cd "$2" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${3:-/tmp/ufm-side-by-side}
mkdir -p "$dir/before" "$dir/after"
runs=${RUNS:-5}

dense=$dir/dense.ufm
[ -f "$dense" ] || "$after/gen_model" "$dense" --elements 1400 --register-every 8 --paths 20000 --dense-delta --seed 7
loops=$dir/loops.ufm
[ -f "$loops" ] || "$after/gen_model" "$loops" --elements 100000 --register-every 10 --paths 1000000 --max-path 10 \
  --block 10 --seed 7
db=$dir/db
[ -f "$db.prv" ] || "$after/gen_db" "$db" --gates 1000000 > /dev/null

echo "## load and write ($(du -h "$dense" | cut -f1) model)"
hyperfine -N -w 1 -r "$runs" \
  "$before/model_io load $dense" "$after/model_io load $dense" \
  "$before/model_io roundtrip $dense $dir/before/dense.ufm" "$after/model_io roundtrip $dense $dir/after/dense.ufm"
cmp "$dir/before/dense.ufm" "$dir/after/dense.ufm"

echo "## loopcut (1,000,000 paths)"
for b in before after; do cp "$loops" "$dir/$b/loops.ufm"; done
hyperfine -N -w 1 -r 3 "$before/loopcut $dir/before/loops.ufm" "$after/loopcut $dir/after/loops.ufm"
cmp <(grep -v '^\$NAME' "$dir/before/loops_noloop.ufm") <(grep -v '^\$NAME' "$dir/after/loops_noloop.ufm") ||
  echo "(the two cut models differ: loopcut seeds its choice with the time)"

echo "## database import (1,000,000 gates)"
hyperfine -N -w 1 -r "$runs" \
  "$before/ufm analyse $db -o $dir/before/db.ufm --stop-after import" \
  "$after/ufm analyse $db -o $dir/after/db.ufm --stop-after import"
cmp "$dir/before/db.ufm" "$dir/after/db.ufm"

if [ -d "$root/../shared/itc99" ] && command -v yosys > /dev/null; then
  echo "## path search (ITC'99 b14)"
  [ -f "$dir/b14.prv" ] || "$after/ufm" import "$root/../shared/itc99/b14.v" -o "$dir/b14" > /dev/null
  hyperfine -N -w 1 -r 3 \
    "$before/ufm analyse $dir/b14 -o $dir/before/b14.ufm --stop-after paths" \
    "$after/ufm analyse $dir/b14 -o $dir/after/b14.ufm --stop-after paths"
  cmp "$dir/before/b14.ufm" "$dir/after/b14.ufm"
fi
echo "side by side: done"
