#!/usr/bin/env bash
# The bounds of src/common/split_sizes.h measured: split_sizes_bench run once
# (five repetitions of each case), then the median of each case and its
# ratio to the one-thread case of the same size.
#   bench/split_sizes.sh [BENCHMARK_FILTER]     (UFM_SPLIT_DIR: the inputs)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${TMPDIR:-/tmp}/split_sizes.json
build/bin/split_sizes_bench --benchmark_filter="${1:-.}" --benchmark_format=json --benchmark_out="$out" \
  --benchmark_out_format=json > /dev/null
python3 - "$out" << 'PY'
import json, sys
runs = [b for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("aggregate_name") == "median"]
name = lambda b: "/".join(p for p in b["run_name"].split("/") if not p.startswith(("iterations", "repeats", "real_time")))
median = {name(b): b["real_time"] for b in runs}
for name, t in median.items():
    kind, size, how = name.split("/")[:3]
    base = None
    for one in ("one", "threads:1", "readers:2", "writers:2", "threads:4"):
        if f"{kind}/{size}/{one}" in median:
            base = f"{kind}/{size}/{one}"
            break
    ratio = f"{t / median[base]:.2f}x {base.split('/')[2]}" if base and base != name else ""
    print(f"{name:32} {t:10.2f} ms  {ratio}")
PY
