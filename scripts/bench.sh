#!/usr/bin/env bash
# Builds the release configuration and runs every benchmark against its peer,
# one line per case: CASE tessera=MEDIAN_US PEER=MEDIAN_US ratio=R ...
# Run it on a quiet machine; the figures are medians over many repetitions.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh bench
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSERA_TESTS=OFF -DTESSERA_BENCH=ON >/dev/null
cmake --build build/bench -j "$(nproc)"

status=0
run() {
  echo "=== $1"
  "build/bench/bench/$1" "${@:2}" || status=1
}
run encoder/bench_encoder
run raster/tessera_raster_bench
run deflate/bench_deflate
run generator/tessera_bench_pipeline
run generator/tessera_bench_batch
exit $status
