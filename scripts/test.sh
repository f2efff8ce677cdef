#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test:
# the Linux release build (with the Python package and its pytest tests), a
# build under AddressSanitizer + UndefinedBehaviorSanitizer with the assertions
# live, the threaded tests under ThreadSanitizer, the
# Windows build under Wine (with its installer Tessera.msi), the Debian
# packages and the wheel of the release build unpacked and used, and a bounded run of every
# fuzz target (FUZZ_SECONDS, default 45). Production code is built
# with the strict warnings as errors in every configuration.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh test fuzz

jobs=$(nproc)
status=0

# Loading the library or running the tool makes the debug viewer's shared
# objects in /dev/shm; the tests get a /dev/shm of their own for that.
private_shm=(tests/support/private-shm.sh)
if ! tests/support/private-shm.sh true 2>/dev/null; then
  echo "test.sh: no private mount namespace here; the tests use the machine's /dev/shm"
  private_shm=()
fi

run_config() {   # name, cmake options..., then -- ctest options; BUILD_TARGET: what to build (default all)
  local name=$1; shift
  local cmake_args=() ctest_args=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do cmake_args+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  ctest_args=("$@")
  local started=$SECONDS
  echo "=== $name: build"
  cmake -S . -B "build/$name" -G Ninja -DTESSERA_TESTS=ON -DTESSERA_WARNINGS_AS_ERRORS=ON \
    "${cmake_args[@]}" >/dev/null || return 1
  cmake --build "build/$name" -j "$jobs" ${BUILD_TARGET:+--target "$BUILD_TARGET"} || return 1
  echo "=== $name: test"
  "${private_shm[@]}" ctest --test-dir "build/$name" --output-on-failure -j "$jobs" "${ctest_args[@]}" || return 1
  echo "=== $name: done in $((SECONDS - started)) s"
}

# The release build also builds the Python package and runs its pytest tests.
run_config release -DCMAKE_BUILD_TYPE=Release -DTESSERA_BENCH=ON -DTESSERA_PYTHON=ON || status=1
# The Debian packages and the wheel of that build, unpacked and used.
started=$SECONDS
"${private_shm[@]}" bash tests/packaging/test-packages.sh build/release || status=1
echo "=== packages: done in $((SECONDS - started)) s"
# The sanitizer build keeps the assertions live (no NDEBUG), so it is also the
# configuration where every internal invariant is checked; -O1 with line
# tables is what the sanitizers' reports need, and builds much faster than -O2.
run_config asan -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1" \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1" -DTESSERA_SANITIZE=ON -DTESSERA_BENCH=OFF || status=1
# ThreadSanitizer runs only the tests labelled threads, so it builds only those.
BUILD_TARGET=tessera_threads_tests run_config tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSERA_TSAN=ON -DTESSERA_BENCH=OFF -- -L threads || status=1

started=$SECONDS
"${private_shm[@]}" bash scripts/test-windows.sh || status=1
echo "=== windows: done in $((SECONDS - started)) s"
started=$SECONDS
# Every fuzz target for a bounded time (clang, libFuzzer, ASan + UBSan).
FUZZ_SECONDS=${FUZZ_SECONDS:-45} bash scripts/fuzz.sh || status=1
echo "=== fuzz: done in $((SECONDS - started)) s"

if [ $status -ne 0 ]; then
  echo "test.sh: FAILED"
else
  echo "test.sh: all configurations passed"
fi
exit $status
