#!/usr/bin/env bash
# The path search under a memory limit of a quarter of what it needs stops
# with exit 4, names the stage and what the rest would need, and peaks
# within a tenth above the limit; so does `ufm cut` with a quarter of what
# it needs, and with a quarter of what its cutting needs beside the model.  The unit is generated (gen_db),
# sized to need about 250 MiB.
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

# What the search needs without a limit of its own.
/usr/bin/time -f '%M' -o "$dir/need" "$bin/ufm" analyse "$dir/unit" -o /dev/null --stop-after paths > /dev/null 2>&1
need_kib=$(cat "$dir/need")
limit_mib=$((need_kib / 1024 / 4))
[ "$limit_mib" -ge 32 ] || { echo "the unit needs only $need_kib KiB"; exit 1; }

rc=0
/usr/bin/time -f '%M' -o "$dir/peak" "$bin/ufm" analyse "$dir/unit" -o "$dir/out.ufm" --memory-limit "$limit_mib" \
  > "$dir/out" 2> "$dir/err" || rc=$?
peak_kib=$(tail -n 1 "$dir/peak")
fail() { echo "FAIL: $*"; cat "$dir/err"; exit 1; }
[ "$rc" -eq 4 ] || fail "exit $rc, not 4"
grep -q '^ERROR: Not enough memory (transparency paths: ' "$dir/err" || fail "no stage in the message"
grep -Eq 'source ports left would need about [0-9]+ [KM]iB more|would need more than [0-9]+ [KM]iB' "$dir/err" ||
  fail "no estimate in the message"
grep -q "of the limit of $limit_mib MiB" "$dir/err" || fail "the limit is not named"
[ ! -e "$dir/out.ufm" ] || fail "a model was written"
[ "$peak_kib" -le $((limit_mib * 1024 * 11 / 10)) ] || fail "peak $peak_kib KiB above the limit of $limit_mib MiB and a tenth"
echo "paths: need $need_kib KiB, limit $limit_mib MiB, peak $peak_kib KiB"

# `ufm cut` on one thread (whose mappings stay small) under an
# address-space limit, which the memory limit is three quarters of (the
# rest is the room for mappings): with a quarter of what the run needs the
# reader stops before the model is read; with the model and a quarter of
# what the cutting needs beside it, the cutting stops.
"$bin/ufm" analyse "$dir/unit" -o "$dir/unit.ufm" > /dev/null 2>&1
/usr/bin/time -f '%M' -o "$dir/load" "$bin/ufm" stats "$dir/unit.ufm" --threads 1 > /dev/null 2>&1
/usr/bin/time -f '%M' -o "$dir/need" "$bin/ufm" cut "$dir/unit.ufm" -o "$dir/cut.ufm" --threads 1 > /dev/null 2>&1
load_kib=$(cat "$dir/load")
need_kib=$(cat "$dir/need")
rm -f "$dir/cut.ufm"
cut_under() {  # KIB STAGE: ufm cut with a memory limit of about KIB stops in STAGE
  rc=0
  (
    ulimit -v $(($1 * 4 / 3))
    exec /usr/bin/time -f '%M' -o "$dir/peak" "$bin/ufm" cut "$dir/unit.ufm" -o "$dir/cut.ufm" --threads 1
  ) > "$dir/out" 2> "$dir/err" || rc=$?
  peak_kib=$(tail -n 1 "$dir/peak")
  [ "$rc" -eq 4 ] || fail "ufm cut: exit $rc, not 4"
  grep -Eq "^ERROR: Not enough memory \\($2: .* would need about [0-9]+ [KM]iB more; " "$dir/err" ||
    fail "ufm cut: no stage $2 or no estimate in the message"
  limit_mib=$(sed -n 's/.* of the limit of \([0-9]*\) MiB.*/\1/p' "$dir/err")
  [ -n "$limit_mib" ] || fail "ufm cut: the limit is not named"
  [ ! -e "$dir/cut.ufm" ] || fail "ufm cut: a model was written"
  [ "$peak_kib" -le $((limit_mib * 1024 * 11 / 10)) ] ||
    fail "ufm cut: peak $peak_kib KiB above $limit_mib MiB and a tenth"
  echo "cut ($2): load $load_kib KiB, need $need_kib KiB, limit $limit_mib MiB, peak $peak_kib KiB"
}
cut_under $((need_kib / 4)) "model reader"
cut_under $((load_kib + (need_kib - load_kib) / 4)) "loop cutting"
