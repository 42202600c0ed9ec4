#!/usr/bin/env bash
# ufm scan stopped by a signal: on a register graph whose search takes far
# longer than the test, SIGINT and SIGTERM each end the run at once with the
# usual lines (the best set found and its bound) and the signal's status.
#   scan_signal_test.sh BIN_DIR WORK_DIR
set -u
bin=$1 work=$2
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
ufm=$bin/ufm
# 800 flip-flops, each fed by a NAND of two others chosen at random: a
# sparse random register graph, far from the easy structure of real circuits.
awk -v n=800 'BEGIN {
  srand(7)
  print "INPUT(x)"
  print "OUTPUT(q0)"
  for (i = 0; i < n; i++) printf "q%d = DFF(g%d)\n", i, i
  for (i = 0; i < n; i++) printf "g%d = NAND(q%d, q%d)\n", i, int(rand() * n), int(rand() * n)
}' > random.bench
"$ufm" import random.bench -o random > import.out 2>&1 || { echo "FAIL: import"; cat import.out; exit 1; }
failed=0
for sig in INT TERM; do
  "$ufm" scan random > "$sig.out" 2> "$sig.err" &
  pid=$!
  sleep 2
  kill -s "$sig" "$pid"
  # At once: a run that has not ended within 20 s is taken for a hang.
  for _ in $(seq 200); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "FAIL $sig: still running 20 s after the signal"
    kill -s KILL "$pid"
    failed=1
    continue
  fi
  wait "$pid"
  rc=$?
  want=$((128 + $(kill -l "$sig")))
  [[ $rc == "$want" ]] || { echo "FAIL $sig: exit status $rc, not $want"; failed=1; }
  head -1 "$sig.out" | grep -qE '^scan registers: [0-9]+ of 800 \(best found, at least [0-9]+\)$' ||
    { echo "FAIL $sig: headline"; head -1 "$sig.out"; failed=1; }
  grep -q '^register graph: 800 registers' "$sig.out" || { echo "FAIL $sig: no register graph line"; failed=1; }
  [[ -s $sig.err ]] && { echo "FAIL $sig: standard error"; cat "$sig.err"; failed=1; }
done
[[ $failed == 0 ]] && echo "scan_signal: passed"
exit $failed
