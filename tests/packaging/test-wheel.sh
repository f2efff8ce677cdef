#!/usr/bin/env bash
# The wheel of scripts/package.sh as a user gets it: its file list and
# metadata, then installed by pip into a fresh venv of Debian's /usr/bin/python3
# (no system site-packages, no index) and used from /, where nothing of the
# checkout or the build is in reach. One line per check, "PASS NAME" or
# "FAIL NAME: DETAIL".
#
#   tests/packaging/test-wheel.sh BUILD_FOLDER WHEEL_FOLDER
set -uo pipefail
source "$(dirname "$0")/checks.sh" test-wheel "$@"
wheels=$artefacts
mkdir -p "$work/unpacked"

python=/usr/bin/python3
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
tag=$($python -c 'import sys, sysconfig; v = f"cp{sys.version_info[0]}{sys.version_info[1]}"; print(f"{v}-{v}-" + sysconfig.get_platform().replace("-", "_").replace(".", "_"))')
wheel=$wheels/tessera-$version-$tag.whl
if [ ! -f "$wheel" ]; then fail "the wheel tessera-$version-$tag.whl is there" "$(ls "$wheels")"; summary; exit 1; fi
pass "the wheel tessera-$version-$tag.whl is there"
(cd "$work/unpacked" && unzip -q "$wheel")

# ---- the file list: the package with its library, the metadata, nothing else
suffix=$($python -c 'import sysconfig; print(sysconfig.get_config_var("EXT_SUFFIX"))')
files=$(unzip -Z1 "$wheel" | sort | tr '\n' ' ')
expected="tessera-$version.dist-info/METADATA tessera-$version.dist-info/RECORD tessera-$version.dist-info/WHEEL tessera-$version.dist-info/top_level.txt tessera/__init__.py tessera/__init__.pyi tessera/_colors.py tessera/_settings.py tessera/_terminal.py tessera/_tessera$suffix tessera/dask.py tessera/libtessera.so.1 tessera/py.typed "
if [ "$files" = "$expected" ]; then pass "the wheel holds the package, libtessera.so.1 and its metadata"
else fail "the wheel holds the package, libtessera.so.1 and its metadata" "$files"; fi
check "the extension finds libtessera through RUNPATH \$ORIGIN alone" \
  bash -c "readelf -d '$work/unpacked/tessera/_tessera$suffix' | grep -E 'R(UN)?PATH' | grep -qxE '.*\[\\\$ORIGIN\]'"
check "the library in the wheel has the soname libtessera.so.1" \
  bash -c "readelf -d '$work/unpacked/tessera/libtessera.so.1' | grep -q 'SONAME.*\[libtessera.so.1\]'"
check "no file of the wheel names the build or the checkout" \
  bash -c "! grep -rlF -e '$build' -e '$root' '$work/unpacked'"
check "RECORD lists every file with its sha256" \
  $python -c "
import base64, csv, hashlib, pathlib, sys
top = pathlib.Path('$work/unpacked')
rows = list(csv.reader(open(top / 'tessera-$version.dist-info/RECORD')))
listed = {name for name, *_ in rows}
on_disk = {p.relative_to(top).as_posix() for p in top.rglob('*') if p.is_file()}
assert listed == on_disk, listed ^ on_disk
for name, digest, size in rows:
    if digest:
        data = (top / name).read_bytes()
        assert digest == 'sha256=' + base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b'=').decode(), name
        assert int(size) == len(data), name
"
# The metadata fields PyPI shows and filters on.
metadata=$work/unpacked/tessera-$version.dist-info/METADATA
for line in "Metadata-Version: 2.1" "Name: tessera" "Version: $version" "License: Proprietary" \
  "Requires-Python: >=3.9" "Classifier: License :: Other/Proprietary License" \
  "Classifier: Programming Language :: Python :: 3" "Classifier: Operating System :: POSIX :: Linux" \
  "Provides-Extra: dask" 'Requires-Dist: dask[distributed]; extra == "dask"'; do
  check "METADATA: $line" grep -qxF "$line" "$metadata"
done
check "METADATA: a summary and a description after the headers" \
  bash -c "grep -q '^Summary: QR code' '$metadata' && sed '1,/^\$/d' '$metadata' | grep -q 'import tessera'"
check "METADATA: every classifier is one PyPI knows the form of" \
  bash -c "! grep '^Classifier: ' '$metadata' | grep -vE '^Classifier: [A-Z][^:]+( :: [^:]+)+\$'"

# ---- a build folder that cannot give this wheel: one clear message, no wheel
refuses() {   # name, folder, message
  local output
  if output=$($python -m pip wheel --no-build-isolation --no-deps --config-settings=build-folder="$2" -w "$work/refused" \
                "$root/bindings/python" 2>&1); then
    fail "$1" "a wheel was made"
  elif ! grep -qF -- "$3" <<<"$output"; then fail "$1" "$(tail -3 <<<"$output" | tr '\n' ' ')"
  elif [ -n "$(ls -A "$work/refused" 2>/dev/null)" ]; then fail "$1" "left $(ls "$work/refused")"
  else pass "$1"; fi
}
mkdir -p "$work/not-a-build"
refuses "the backend refuses a folder that is no CMake build" "$work/not-a-build" "is not a configured CMake folder"
mkdir -p "$work/no-python"
grep -v '^TESSERA_PYTHON' "$build/CMakeCache.txt" >"$work/no-python/CMakeCache.txt"
echo "TESSERA_PYTHON:BOOL=OFF" >>"$work/no-python/CMakeCache.txt"
refuses "the backend refuses a build without the Python package" "$work/no-python" "configured without -DTESSERA_PYTHON=ON"
mkdir -p "$work/other-python/bindings/python/tessera"
cp "$build/CMakeCache.txt" "$work/other-python/"
: >"$work/other-python/bindings/python/tessera/_tessera.cpython-39-x86_64-linux-gnu.so"
refuses "the backend refuses an extension built for another interpreter" "$work/other-python" \
  "holds ['_tessera.cpython-39-x86_64-linux-gnu.so'], not the _tessera$suffix"

# ---- a fresh venv of Debian's interpreter, pip install, use from /
check "a fresh venv from /usr/bin/python3" $python -m venv "$work/venv"
check "pip installs the wheel with no index" "$work/venv/bin/python" -m pip install --no-index --quiet "$wheel"
site=$("$work/venv/bin/python" -c 'import sysconfig; print(sysconfig.get_paths()["platlib"])')
check "the installed tessera makes a grid and a PNG, run from /" \
  env -C / -u PYTHONPATH -u LD_LIBRARY_PATH "$work/venv/bin/python" -I "$root/tests/packaging/check_python_package.py" "$site/tessera"
check "pip uninstall removes every file" \
  bash -c "'$work/venv/bin/python' -m pip uninstall --yes --quiet tessera && test ! -e '$site/tessera'"

summary
