#!/usr/bin/env bash
# Builds the release configuration and runs every benchmark against its peer,
# one line per case: CASE tessera=MEDIAN_US peer=MEDIAN_US ratio=R ...
# (ratio = the peer's median over ours; for the file case the peer is the
# floor of an atomic save, so ratio >= 0.5 means "at most twice the floor").
# The reader against zbar's C library on the same pixels (ratio = zbar's time
# over ours: a clean symbol, a rotated one, several in a large picture), and
# the two readers' decode rates by kind of distortion (also in
# $build/decoder-rates.txt).
# Then the Python package against segno and python-qrcode (same line format),
# tessera.dask on a local cluster against tessera --batch (same line format),
# and the tool's batch mode: 100,000 texts to PNG files with one worker and
# with all, against the same pictures saved through the C API by as many
# threads (microseconds a picture and worker; ratio >= 0.91: within 10 %).
# Run it on a quiet machine; the figures are medians over many repetitions.
#   TESSERA_BENCH_BUILD   build folder (default build/bench)
#   TESSERA_BENCH_FOLDER  where the file case and the batch write (default /tmp)
#   TESSERA_BENCH_TEXTS   texts for the batch (default 100000; 0 leaves it out)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${TESSERA_BENCH_BUILD:-build/bench}
folder=${TESSERA_BENCH_FOLDER:-/tmp}
texts=${TESSERA_BENCH_TEXTS:-100000}
bash scripts/install-deps.sh bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSERA_TESTS=OFF -DTESSERA_BENCH=ON -DTESSERA_PYTHON=ON >/dev/null
cmake --build "$build" -j "$(nproc)"

status=0
run() {
  echo "=== $1"
  "$build/bench/$1" "${@:2}" || status=1
}
run encoder/bench_encoder
run capi/tessera_bench_capi grid png file --folder "$folder"
run diagnostics/tessera_bench_diagnostics --folder "$folder"
run raster/tessera_raster_bench
run deflate/bench_deflate
run crc32/bench_crc32
run generator/tessera_bench_pipeline
run generator/tessera_bench_batch
run decoder/tessera_bench_decoder
# The Python package against segno and python-qrcode, with the interpreter it was built for.
echo "=== bench/python/bench_python.py"
python=$(sed -n 's/^TESSERA_PYTHON_INTERPRETER:INTERNAL=//p' "$build/CMakeCache.txt")
PYTHONPATH="$build/bindings/python" "$python" bench/python/bench_python.py || status=1
echo "=== bench/python/bench_structured_append.py"
PYTHONPATH="$build/bindings/python" "$python" bench/python/bench_structured_append.py || status=1
echo "=== bench/python/bench_read.py"
PYTHONPATH="$build/bindings/python" "$python" bench/python/bench_read.py || status=1
# The reader's decode rates by kind of distortion beside zbar's, on the tests' distorted pictures.
echo "=== bench/decoder/decoder_rates.py"
PYTHONPATH="$build/bindings/python" "$python" bench/decoder/decoder_rates.py --out "$build/decoder-rates.txt" || status=1
# tessera.dask on a local cluster against tessera --batch, the same texts and workers.
echo "=== bench/python/bench_dask.py"
PYTHONPATH="$build/bindings/python" "$python" bench/python/bench_dask.py --tool "$build/tools/tessera" \
  --folder "$folder" 2> >(grep -v ' INFO ' >&2) || status=1

# tessera --batch as a user runs it (N texts, one PNG file each, into a new
# folder) against the C API's save of the same pictures, in alternating rounds.
if [ "$texts" -gt 0 ]; then
  for workers in 1 "$(nproc)"; do
    run capi/tessera_bench_tool_batch --tool "$build/tools/tessera" --texts "$texts" --workers "$workers" \
      --rounds 3 --folder "$folder"
  done
fi
exit $status
