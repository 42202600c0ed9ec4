#!/usr/bin/env bash
# Runs the fuzz targets of a libFuzzer build, each for a while, and sums up.
#
#   fuzz/run.sh BUILD_DIR [TARGET...]
#
# FUZZ_SECONDS (default 60) is the time per target.  Each target starts from
# its seed corpus fuzz/corpus/TARGET (never written) and keeps what it finds
# in BUILD_DIR/fuzz-corpus/TARGET; inputs that fail go to
# BUILD_DIR/fuzz-crashes/TARGET.  The run fails when any target failed or
# found a failing input.  A failing input, once fixed, belongs into
# fuzz/regressions/TARGET/ under a name that says what it was: the test
# suite then runs it for good.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: fuzz/run.sh BUILD_DIR [TARGET...]}
shift
seconds=${FUZZ_SECONDS:-60}
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(model_reader descriptions exceptions database netlist_json loopcut_run)

failed=0
summary=()
for t in "${targets[@]}"; do
  bin=$build/bin/fuzz_$t
  [ -x "$bin" ] || { echo "fuzz: no target $bin" >&2; exit 2; }
  work=$build/fuzz-corpus/$t
  crashes=$build/fuzz-crashes/$t
  log=$build/fuzz-logs/$t.log
  mkdir -p "$work" "$crashes" "$(dirname "$log")"
  stamp=$build/fuzz-logs/$t.start
  touch "$stamp"
  dict=()
  [ -f "$here/dicts/$t.dict" ] && dict=(-dict="$here/dicts/$t.dict")
  echo "fuzz: $t for ${seconds}s (log $log)"
  "$bin" "$work" "$here/corpus/$t" "${dict[@]}" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
    -max_len=65536 -artifact_prefix="$crashes/" -print_final_stats=1 >"$log" 2>&1
  rc=$?
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -n1)
  cov=$(grep -Eo 'cov: [0-9]+ ft: [0-9]+ corp: [0-9]+' "$log" | tail -n1)
  found=$(find "$crashes" -type f -newer "$stamp" | wc -l)
  summary+=("$(printf '%-13s %s, %s executions, %s failing inputs' "$t" "${cov:-no coverage line}" "${execs:-?}" "$found")")
  if [ $rc -ne 0 ] || [ "$found" -ne 0 ]; then
    failed=1
    echo "fuzz: $t FAILED (exit $rc); inputs in $crashes:" >&2
    find "$crashes" -type f -newer "$stamp" >&2
    grep -m1 -A12 'ERROR\|fuzz check failed\|runtime error' "$log" >&2
  fi
done

echo "fuzz summary (${seconds}s per target):"
printf '  %s\n' "${summary[@]}"
exit $failed
