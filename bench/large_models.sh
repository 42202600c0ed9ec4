#!/usr/bin/env bash
# The figures of large models, side by side with `cat` of the same files:
#   1. a generated loop-free model of ~210 MB: load (one and two readers),
#      load and write, loopcut (load, scans, write);
#   2. the import of a generated circuit database (LoadUUA) against reading
#      its four files, and the big relations' containers, B-tree against
#      flat (Google Benchmark);
#   3. ITC'99 b14 and b15 when ../shared/itc99 and Yosys are there: loopcut
#      against cat of its input and output models, and the time of each of
#      its steps (cut_phases).
# Wall times from one hyperfine run each; peak memory from /usr/bin/time.
#   bench/large_models.sh [WORK_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bin=$root/build/bin
dir=${1:-/tmp/ufm-large}
mkdir -p "$dir"
runs=${RUNS:-5}

peak() {  # peak memory of a command, in MiB
  /usr/bin/time -f '%M' -o "$dir/peak" "$@" > /dev/null 2>&1 || true
  echo "$(( $(cat "$dir/peak") / 1024 )) MiB"
}

echo "## generated loop-free model"
dense=$dir/dense.ufm
[ -f "$dense" ] || "$bin/gen_model" "$dense" --elements 1400 --register-every 8 --paths 20000 --dense-delta --seed 7
ls -l "$dense"
cp "$dense" "$dir/run.ufm"
hyperfine -N -w 1 -r "$runs" \
  "cat $dense" \
  "$bin/model_io load1 $dense" \
  "$bin/model_io load $dense" \
  "$bin/model_io roundtrip $dense /dev/null" \
  "$bin/loopcut $dir/run.ufm"
"$bin/model_io" roundtrip "$dense" "$dir/copy.ufm" > /dev/null
cmp "$dense" "$dir/copy.ufm"
for c in "model_io load1 $dense" "model_io load $dense" "model_io roundtrip $dense /dev/null" "loopcut $dir/run.ufm"; do
  # shellcheck disable=SC2086
  echo "peak of $c: $(peak $bin/$c)"
done

echo "## database import"
db=$dir/db
[ -f "$db.prv" ] || "$bin/gen_db" "$db" --gates 1000000 > /dev/null
UFM_BENCH_DB=$db "$bin/loader_bench" --benchmark_filter='BM_Cat|BM_LoadUUA/'
UFM_BENCH_DB=$db "$bin/loader_bench" --benchmark_filter='BM_LoadUUAFresh'

echo "## containers"
"$bin/flat_bench"

echo "## ITC'99"
if [ ! -d "$root/../shared/itc99" ] || ! command -v yosys > /dev/null; then
  echo "no ../shared/itc99 or no yosys: skipped"
  exit 0
fi
for d in ${ITC99_LARGE:-b14 b15}; do
  w=$dir/$d
  mkdir -p "$w"
  if [ ! -f "$w/$d.ufm" ]; then
    "$bin/ufm" import "$root/../shared/itc99/$d.v" -o "$w/$d" > /dev/null
    "$bin/ufm" analyse "$w/$d" -o "$w/$d.ufm" > /dev/null
  fi
  cp "$w/$d.ufm" "$w/run.ufm"
  "$bin/loopcut" "$w/run.ufm" > "$w/loopcut.txt"
  ls -l "$w/$d.ufm" "$w/run_noloop.ufm"
  hyperfine -N -w 1 -r 3 "cat $w/$d.ufm $w/run_noloop.ufm" "$bin/model_io load $w/$d.ufm"
  hyperfine -N -r 1 "$bin/loopcut $w/run.ufm"
  echo "peak of loopcut $d: $(peak "$bin/loopcut" "$w/run.ufm")"
  "$bin/cut_phases" "$w/run.ufm" "$w/phases.ufm"
  rm -f "$w/phases_noloop.ufm"
done
