#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/) with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer in build/fuzz, then runs each target for
# FUZZ_SECONDS seconds (default 30), FUZZ_JOBS at a time (default: one per
# processor), starting from its seeds and
# regression inputs (the folders of fuzz/corpus that fuzz/Targets.cmake names
# for it). Fails on any crash, leak, sanitizer report or timeout; the input
# that caused it is left in build/fuzz/findings/NAME/ (keep it as
# fuzz/corpus/NAME/regression-WHAT once fixed). What a run learns is kept in
# build/fuzz/corpus/NAME for the next run.
#   FUZZ_SECONDS=60 bash scripts/fuzz.sh            all targets
#   bash scripts/fuzz.sh capi_utf8 utf8_strict      some of them
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh fuzz

seconds=${FUZZ_SECONDS:-30}
build=build/fuzz
clang=${FUZZ_CXX:-clang++-14}
runtime_dir=$("$clang" --print-runtime-dir)
# Shared sanitizer runtimes, so that libtessera.so (linked with
# --no-undefined) finds them too; preloaded, so that they come first.
asan_runtime=$runtime_dir/libclang_rt.asan-x86_64.so

echo "=== fuzz: build ($clang)"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER="${clang/clang++/clang}" -DCMAKE_CXX_COMPILER="$clang" \
  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link \
  -DCMAKE_EXE_LINKER_FLAGS="-shared-libsan -Wl,-rpath,$runtime_dir" \
  -DCMAKE_SHARED_LINKER_FLAGS="-shared-libsan -Wl,-rpath,$runtime_dir" \
  -DTESSERA_SANITIZE=ON -DTESSERA_FUZZ=ON -DTESSERA_TESTS=OFF -DTESSERA_BENCH=OFF >/dev/null
if ! cmake --build "$build" -j "$(nproc)" --target tessera_fuzz_targets >"$build/build.log" 2>&1; then
  tail -40 "$build/build.log"
  echo "fuzz.sh: the build failed (log: $build/build.log)"
  exit 1
fi

if [ $# -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets < <(cd "$build/fuzz" && ls fuzz_*.corpus | sed 's/^fuzz_//; s/\.corpus$//' | sort)
fi

# Per target: the largest input tried (pictures and deflate need room).
max_len() {
  case $1 in
    deflate_round_trip) echo 65536 ;;
    picture_*|icon_reader|webp|decoder) echo 32768 ;;
    *) echo 4096 ;;
  esac
}

# Reports name files and lines through the symbolizer beside the compiler (Debian's llvm-14).
symbolizer=$(dirname "$(readlink -f "$(command -v "$clang")")")/llvm-symbolizer
[ -x "$symbolizer" ] && export ASAN_SYMBOLIZER_PATH=$symbolizer
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# As many targets at a time as there are processors, so that a small machine
# gives each its time slice and no input runs into the timeout for want of CPU.
jobs=${FUZZ_JOBS:-$(nproc)}
echo "=== fuzz: ${#targets[@]} targets, $seconds s each, $jobs at a time"
start_target() {   # name: starts it in the background
  local name=$1
  mkdir -p "$build/corpus/$name" "$build/findings/$name" "$build/logs"
  local options=(-max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len="$(max_len "$name")"
                 -print_final_stats=1 -artifact_prefix="$build/findings/$name/")
  [ -f "fuzz/dictionaries/$name.dict" ] && options+=(-dict="fuzz/dictionaries/$name.dict")
  # New inputs go to the first folder; the committed ones are only read.
  local corpus
  mapfile -t corpus < "$build/fuzz/fuzz_$name.corpus"
  LD_PRELOAD=$asan_runtime "$build/fuzz/fuzz_$name" "${options[@]}" \
    "$build/corpus/$name" "${corpus[@]}" >"$build/logs/$name.log" 2>&1 &
}
report_target() {   # name, pid: waits for it and prints its line
  local name=$1 pid=$2 result
  local log=$build/logs/$name.log
  if wait "$pid"; then result=passed; else result=FAILED; status=1; fi
  local runs took corpus
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  took=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1)
  corpus=$(find "$build/corpus/$name" -type f | wc -l)
  printf '%-20s %s: %s executions in %s s, corpus %s inputs\n' "$name" "$result" "${runs:-?}" "${took:-?}" "$corpus"
  if [ $result = FAILED ]; then
    grep -E 'ERROR|SUMMARY|fuzz check failed|Test unit written|timeout' "$log" | head -20 || true
    echo "  (full log: $log)"
  fi
}

status=0
for ((first = 0; first < ${#targets[@]}; first += jobs)); do
  batch=("${targets[@]:first:jobs}")
  pids=()
  for name in "${batch[@]}"; do
    start_target "$name"
    pids+=($!)
  done
  for i in "${!batch[@]}"; do
    report_target "${batch[$i]}" "${pids[$i]}"
  done
done
[ $status -eq 0 ] && echo "fuzz.sh: no findings" || echo "fuzz.sh: FAILED"
exit $status
