#!/usr/bin/env bash
# The main job: install what is needed, build, and write a QR code picture of
# "HELLO WORLD" to hello.png.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)" --target tessera
./build/release/tools/tessera -o hello.png "HELLO WORLD"
echo "wrote $(pwd)/hello.png"
