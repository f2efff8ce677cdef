#!/usr/bin/env bash
# The Linux packages from a built release folder (configured with
# -DTESSERA_PYTHON=ON): scripts/package.sh makes the Debian packages and the
# wheel into BUILD/dist, test-debs.sh and test-wheel.sh take them apart and use
# them. Called by scripts/test.sh after the release build's tests; the
# installer Tessera.msi is tested by scripts/test-windows.sh under Wine.
#
#   tests/packaging/test-packages.sh [BUILD_FOLDER]     (default build/release)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-build/release}")
dist=$build/dist
start=$(date +%s)
echo "=== packages: build (deb, wheel) into $dist"
if ! TESSERA_LINUX_BUILD=$build TESSERA_DIST=$dist bash "$here/../../scripts/package.sh" deb wheel; then
  echo "FAIL scripts/package.sh deb wheel"
  exit 1
fi
status=0
echo "=== packages: Debian packages"
bash "$here/test-debs.sh" "$build" "$dist" || status=1
echo "=== packages: wheel"
bash "$here/test-wheel.sh" "$build" "$dist" || status=1
echo "test-packages: took $(( $(date +%s) - start )) s"
exit $status
