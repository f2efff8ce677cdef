#!/usr/bin/env bash
# Builds the packages users install into dist/:
#   the Debian packages libtessera1, libtessera-dev, tessera-tools, python3-tessera (packaging/debian),
#   the Python wheel tessera-*.whl (bindings/python's own build backend, by Debian's /usr/bin/python3),
#   the Windows installers Tessera.msi (per machine) and Tessera-user.msi (per user) (packaging/windows, wixl).
# They are made from the builds that the tests use, not from fresh compiles:
# build/release (configured with -DTESSERA_PYTHON=ON) and build/windows, each
# configured and built here when missing or out of date.
#
#   scripts/package.sh [deb] [wheel] [msi]     (default: all three)
# Environment: TESSERA_LINUX_BUILD (default build/release), TESSERA_WINDOWS_BUILD
# (default build/windows), TESSERA_DIST (default dist).
set -euo pipefail
cd "$(dirname "$0")/.."

linux=${TESSERA_LINUX_BUILD:-build/release}
windows=${TESSERA_WINDOWS_BUILD:-build/windows}
dist=$(realpath -m "${TESSERA_DIST:-dist}")
kinds=("$@")
[ ${#kinds[@]} -eq 0 ] && kinds=(deb wheel msi)
for kind in "${kinds[@]}"; do
  case $kind in deb|wheel|msi) ;; *) echo "package.sh: unknown package kind '$kind' (deb, wheel, msi)" >&2; exit 2 ;; esac
done
want() { [[ " ${kinds[*]} " == *" $1 "* ]]; }
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
mkdir -p "$dist"

if want deb || want wheel; then
  if ! grep -q '^TESSERA_PYTHON:BOOL=ON' "$linux/CMakeCache.txt" 2>/dev/null; then
    cmake -S . -B "$linux" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSERA_PYTHON=ON "${launcher[@]}" >/dev/null
  fi
  cmake --build "$linux" -j "${TESSERA_JOBS:-$(nproc)}" --target tessera_capi tessera tessera-convert tessera-debugview tessera-read tessera_python >/dev/null
fi
if want deb; then
  rm -f "$dist"/*.deb
  bash packaging/debian/make-debs.sh "$linux" "$dist"
fi
if want wheel; then
  rm -f "$dist"/tessera-*.whl
  # The release build's extension and library, packed by the in-tree backend.
  /usr/bin/python3 -m pip wheel --no-build-isolation --no-deps --quiet \
    --config-settings=build-folder="$(realpath "$linux")" -w "$dist" ./bindings/python
  echo "package.sh: $(ls "$dist"/tessera-*.whl)"
fi
if want msi; then
  if [ ! -f "$windows/CMakeCache.txt" ]; then
    cmake -S . -B "$windows" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
      -DCMAKE_BUILD_TYPE=Release -DTESSERA_BENCH=OFF -DTESSERA_TESTS=OFF "${launcher[@]}" >/dev/null
  fi
  cmake --build "$windows" -j "${TESSERA_JOBS:-$(nproc)}" --target Tessera tessera tessera-convert tessera-debugview >/dev/null
  rm -f "$dist"/Tessera*.msi
  bash packaging/windows/make-msi.sh "$windows" "$dist"
fi
