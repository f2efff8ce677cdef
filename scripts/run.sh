#!/usr/bin/env bash
# The main job: install what the Linux build needs, build the library and the
# tools (build/release/tools/tessera, tools/convert/tessera-convert,
# tools/debugview/tessera-debugview, tools/read/tessera-read; `cmake --install build/release` installs
# them), and write a QR code picture of "HELLO WORLD" to hello.png.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh build
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSERA_TESTS=OFF -DTESSERA_BENCH=OFF >/dev/null
cmake --build build/release -j "$(nproc)"
./build/release/tools/tessera -o hello.png "HELLO WORLD"
echo "wrote $(pwd)/hello.png"
