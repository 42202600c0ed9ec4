#!/usr/bin/env bash
# ufm analyse of one design on 1, 2, 4 and 8 processes of one machine, each
# held to its share of the memory, as if each were a machine of that size:
# time, speed-up against one process, the peak of rank 0 and the largest
# peak of the others (/usr/bin/time), paths and the file's size.  The models
# must be the same file on every count of processes.
#   bench/mpi_paths.sh PREFIX TOTAL_MIB [COUNTS] [OUT_DIR]
# PREFIX: a circuit database (ufm import); TOTAL_MIB: the memory shared out;
# COUNTS: the process counts (default "1 2 4 8").
set -euo pipefail
prefix=$1 total=$2 counts=${3:-1 2 4 8} out=${4:-/tmp/ufm-mpi}
bin=$(cd "$(dirname "$0")/../build/bin" && pwd)
mkdir -p "$out"
if [ "$(id -u)" -eq 0 ]; then export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1; fi
export OMPI_MCA_btl_vader_single_copy_mechanism=none
name=$(basename "$prefix")
# Each rank's peak, to a file of its own.
wrap=$out/peak_of_rank.sh
cat >"$wrap" <<'WRAP'
#!/usr/bin/env bash
exec /usr/bin/time -f '%M' -o "$PEAKS.${OMPI_COMM_WORLD_RANK:-0}" "$@"
WRAP
chmod +x "$wrap"
echo "| processes | MiB each | time s | speed-up | rank 0 peak MB | others' peak MB | paths | file MB | same file |"
echo "|---|---|---|---|---|---|---|---|---|"
first=""
t1=""
for n in $counts; do
  each=$((total / n))
  model=$out/$name.$n.ufm.zst
  rm -f "$out"/peaks.*
  start=$(date +%s.%N)
  PEAKS=$out/peaks mpirun --oversubscribe -n "$n" "$wrap" "$bin/ufm" analyse "$prefix" -o "$model" -q \
    --memory-limit "$each" >"$out/$name.$n.txt" 2>"$out/$name.$n.err" || {
    echo "| $n | $each | failed: $(grep -m1 ERROR "$out/$name.$n.err") |"
    continue
  }
  end=$(date +%s.%N)
  t=$(echo "$end - $start" | bc)
  [ -n "$t1" ] || t1=$t
  p0=$(($(cat "$out/peaks.0") / 1024))
  others=0
  for f in "$out"/peaks.*; do
    [ "$f" = "$out/peaks.0" ] && continue
    v=$(($(cat "$f") / 1024))
    [ $v -gt $others ] && others=$v
  done
  paths=$(grep -o 'paths: [0-9]*' "$out/$name.$n.txt" | head -1 | grep -o '[0-9]*')
  size=$(($(stat -c %s "$model") / 1000000))
  same=yes
  if [ -z "$first" ]; then first=$model; else cmp -s "$first" "$model" || same=NO; fi
  printf '| %s | %s | %.1f | %.2f | %s | %s | %s | %s | %s |\n' "$n" "$each" "$t" "$(echo "$t1 / $t" | bc -l)" \
    "$p0" "$([ "$n" -gt 1 ] && echo $others || echo -)" "$paths" "$size" "$same"
done
