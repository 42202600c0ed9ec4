#!/usr/bin/env bash
# The path search under a memory limit of a quarter of what it needs stops
# with exit 4, names the stage and what the rest would need, and peaks
# within a tenth above the limit.  The unit is generated (gen_db), sized to
# need about 250 MiB.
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
echo "need $need_kib KiB, limit $limit_mib MiB, peak $peak_kib KiB"
