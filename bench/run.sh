#!/usr/bin/env bash
# Side-by-side timings of whole commands on generated models:
#   loading and writing a ~210 MB dense model against `cat` of the same file,
#   and the loopcut run on a model with 1,000,000 paths and 10,000 registers
#   against loading plus writing it.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/bin
dir=${UFM_BENCH_DIR:-/tmp/ufm-bench}
mkdir -p "$dir"

dense=$dir/dense.ufm
[ -f "$dense" ] || $bin/gen_model "$dense" --elements 1400 --register-every 8 --paths 20000 --dense-delta --seed 7
ls -l "$dense"
# Loading with one reader thread (load1) and with two (load), against cat.
hyperfine -N -w 1 -r 5 \
  "cat $dense" \
  "$bin/model_io load1 $dense" \
  "$bin/model_io load $dense" \
  "$bin/model_io roundtrip $dense $dir/dense_copy.ufm"
$bin/model_io roundtrip "$dense" "$dir/dense_copy.ufm"
cmp "$dense" "$dir/dense_copy.ufm"
# Peak memory of each.
for m in load1 load; do
  /usr/bin/time -f "$m: %e s, peak %M KiB" $bin/model_io $m "$dense"
done

loops=$dir/loops.ufm
[ -f "$loops" ] || $bin/gen_model "$loops" --elements 100000 --register-every 10 --paths 1000000 --max-path 10 --block 10 --seed 7
ls -l "$loops"
cp "$loops" "$dir/run.ufm"
hyperfine -N -w 1 -r 3 \
  "$bin/model_io roundtrip $loops $dir/copy.ufm" \
  "$bin/loopcut $dir/run.ufm"
# The written model is much larger than the input (every new clock input is
# wired both ways to every port of the clock node): reading and writing it
# is the least the run must do.
ls -l "$dir/run_noloop.ufm"
hyperfine -N -w 1 -r 3 "$bin/model_io roundtrip $dir/run_noloop.ufm $dir/copy.ufm"

UFM_BENCH_MODEL=$dense $bin/model_bench
