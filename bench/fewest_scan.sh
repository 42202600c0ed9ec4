#!/usr/bin/env bash
# The fewest scan registers of every gate-level circuit (.bench) of the
# ISCAS'89 and ITC'99 sets: ufm import, then ufm scan (self-loops kept), one
# table row per circuit.  Skips cleanly (status 77) when the designs are
# absent; status 1 when a circuit fails a step.
#   bench/fewest_scan.sh [WORK_DIR] [BIN_DIR] [TIME_LIMIT]
# The designs are looked for in ../shared, or in $UFM_SHARED.
set -uo pipefail
cd "$(dirname "$0")/.."
work=${1:-/tmp/ufm-fewest-scan}
bin=$(cd "${2:-$PWD/build/bin}" && pwd)
limit=${3:-0}
shared=${UFM_SHARED:-$PWD/../shared}
if [ ! -d "$shared/iscas89" ] && [ ! -d "$shared/itc99-gate" ]; then
  echo "fewest_scan: no designs in $shared, skipped"
  exit 77
fi
mkdir -p "$work" && cd "$work" || exit 1
echo "| circuit | flip-flops | self-loop flip-flops | graph edges | kernel registers / edges | forced by reductions | scan registers | optimal or bound | search s | load + graph + search s |"
echo "|---|---|---|---|---|---|---|---|---|---|"
status=0
for f in "$shared"/iscas89/*.bench "$shared"/itc99-gate/*.bench; do
  [ -f "$f" ] || continue
  d=$(basename "$f" .bench)
  "$bin/ufm" import "$f" -o "$d" > "$d.imp" 2>&1 || { echo "| $d | import failed |"; status=1; continue; }
  "$bin/ufm" scan "$d" --time-limit "$limit" > "$d.scan" 2>&1 || { echo "| $d | scan failed |"; status=1; continue; }
  total=$(grep '^time:' "$d.scan" | awk '{ print $3 + $6 + $9 }')
  head=$(head -1 "$d.scan")
  graph=$(grep '^register graph:' "$d.scan")
  search=$(grep '^time:' "$d.scan" | sed 's/.*search \([0-9.]*\) s/\1/')
  n=$(echo "$head" | sed 's/scan registers: \([0-9]*\) of \([0-9]*\).*/\1/')
  m=$(echo "$head" | sed 's/scan registers: \([0-9]*\) of \([0-9]*\).*/\2/')
  how=$(echo "$head" | sed 's/.*(\(.*\))/\1/')
  edges=$(echo "$graph" | sed 's/.* registers, \([0-9]*\) edges, \([0-9]*\) self-loops; kernel: \([0-9]*\) registers, \([0-9]*\) edges, .*, \([0-9]*\) forced/\1 \2 \3 \4 \5/')
  read -r e s kr ke fo <<< "$edges"
  printf '| %s | %s | %s | %s | %s / %s | %s | %s | %s | %s | %.2f |\n' "$d" "$m" "$s" "$e" "$kr" "$ke" "$fo" "$n" "$how" "$search" "$total"
done
exit $status
