#!/usr/bin/env bash
# The path search under a memory limit of a quarter of what it needs stops
# with exit 4, names the stage and what the rest would need, and peaks
# within a tenth above the limit; so does `ufm cut` with three quarters of
# what its model needs, and with half of what its cutting needs beside it.
# The units are generated (gen_db).
#   memory_limit_test.sh BIN_DIR
set -euo pipefail
bin=$1
if [ ! -x /usr/bin/time ]; then
  echo "no /usr/bin/time: skipped"
  exit 77
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$bin/gen_db" "$dir/unit" --gates 1200 --seed 3 > /dev/null
"$bin/gen_db" "$dir/big" --gates 2000 --seed 3 > /dev/null
fail() { echo "FAIL: $*"; cat "$dir/err"; exit 1; }

# What the search needs without a limit of its own, on two threads.  Under
# a quarter of it the distances alone do not fit and the search does not
# start; under three quarters it stops on the way.  Either way: exit 4, the
# stage, what would be needed, no model, the peak within a tenth of the limit.
/usr/bin/time -f '%M' -o "$dir/need" "$bin/ufm" analyse "$dir/big" -o /dev/null --stop-after paths --threads 2 \
  > /dev/null 2>&1
need_kib=$(cat "$dir/need")
search_under() {  # LIMIT_MIB ESTIMATE_PATTERN
  limit_mib=$1
  rc=0
  /usr/bin/time -f '%M' -o "$dir/peak" "$bin/ufm" analyse "$dir/big" -o "$dir/out.ufm" --memory-limit "$limit_mib" \
    --threads 2 > "$dir/out" 2> "$dir/err" || rc=$?
  peak_kib=$(tail -n 1 "$dir/peak")
  [ "$rc" -eq 4 ] || fail "exit $rc, not 4"
  grep -q '^ERROR: Not enough memory (transparency paths: ' "$dir/err" || fail "no stage in the message"
  grep -Eq "$2" "$dir/err" || fail "no estimate in the message"
  grep -q "of the limit of $limit_mib MiB" "$dir/err" || fail "the limit is not named"
  [ ! -e "$dir/out.ufm" ] || fail "a model was written"
  [ "$peak_kib" -le $((limit_mib * 1024 * 11 / 10)) ] ||
    fail "peak $peak_kib KiB above the limit of $limit_mib MiB and a tenth"
  echo "paths: need $need_kib KiB, limit $limit_mib MiB, peak $peak_kib KiB"
}
[ $((need_kib / 1024 / 4)) -ge 32 ] || { echo "the unit needs only $need_kib KiB"; exit 1; }
search_under $((need_kib / 1024 / 4)) 'about [0-9]+ [KM]iB for their distances alone'
search_under $((need_kib / 1024 * 3 / 4)) 'source ports left would need about [0-9]+ [KM]iB more|would need more than [0-9]+ [KM]iB'

# `ufm cut` on one thread (whose mappings stay small) under an
# address-space limit, which the memory limit is three quarters of (the
# rest is the room for mappings): with three quarters of what loading the
# model needs the reader stops; with the model and half
# of what the cutting needs beside it, the loop scans or the cutting stop.
cut_under() {  # UNIT KIB STAGE: ufm cut of UNIT.ufm with a memory limit of about KIB stops in STAGE
  rc=0
  (
    ulimit -v $(($2 * 4 / 3))
    exec /usr/bin/time -f '%M' -o "$dir/peak" "$bin/ufm" cut "$dir/$1.ufm" -o "$dir/cut.ufm" --threads 1
  ) > "$dir/out" 2> "$dir/err" || rc=$?
  peak_kib=$(tail -n 1 "$dir/peak")
  [ "$rc" -eq 4 ] || fail "ufm cut: exit $rc, not 4"
  grep -Eq "^ERROR: Not enough memory \\($3: .* would need about [0-9]+ [KM]iB more; " "$dir/err" ||
    fail "ufm cut: no stage $3 or no estimate in the message"
  limit_mib=$(sed -n 's/.* of the limit of \([0-9]*\) MiB.*/\1/p' "$dir/err")
  [ -n "$limit_mib" ] || fail "ufm cut: the limit is not named"
  [ ! -e "$dir/cut.ufm" ] || fail "ufm cut: a model was written"
  [ "$peak_kib" -le $((limit_mib * 1024 * 11 / 10)) ] ||
    fail "ufm cut: peak $peak_kib KiB above $limit_mib MiB and a tenth"
  echo "cut ($3): load $load_kib KiB, need $need_kib KiB, limit $limit_mib MiB, peak $peak_kib KiB"
}
measure() {  # UNIT: what loading UNIT.ufm and cutting it need
  "$bin/ufm" analyse "$dir/$1" -o "$dir/$1.ufm" > /dev/null 2>&1
  /usr/bin/time -f '%M' -o "$dir/load" "$bin/ufm" stats "$dir/$1.ufm" --threads 1 > /dev/null 2>&1
  /usr/bin/time -f '%M' -o "$dir/need" "$bin/ufm" cut "$dir/$1.ufm" -o "$dir/cut.ufm" --threads 1 > /dev/null 2>&1
  load_kib=$(cat "$dir/load")
  need_kib=$(cat "$dir/need")
  rm -f "$dir/cut.ufm"
}
measure big
cut_under big $((load_kib * 3 / 4)) "model reader"
measure unit
cut_under unit $((load_kib + (need_kib - load_kib) / 2)) "loop (scan|cutting)"
