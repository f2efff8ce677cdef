#!/usr/bin/env bash
# The Debian packages of packaging/debian/make-debs.sh as a user gets them,
# without touching the machine's /usr: each package unpacked with dpkg-deb -x
# into a root of its own together with the packages it depends on (what apt
# would install), then the C consumer of tests/library/capi/consumer built
# through pkg-config (with PKG_CONFIG_SYSROOT_DIR) and through find_package,
# the tools and the Python module run from there; the packages' files, fields
# and lintian's verdict; the symbols check failing for a symbol that left the
# library. One line per check, "PASS NAME" or "FAIL NAME: DETAIL".
#
#   tests/packaging/test-debs.sh BUILD_FOLDER DEB_FOLDER
set -uo pipefail
source "$(dirname "$0")/checks.sh" test-debs "$@"
debs=$artefacts

deb() { local f=("$debs/$1"_*.deb); echo "${f[0]}"; }
unpack() {   # root, packages...
  local target=$work/$1; shift
  mkdir -p "$target"
  for package in "$@"; do dpkg-deb -x "$(deb "$package")" "$target"; done
  echo "$target"
}
for package in libtessera1 libtessera-dev tessera-tools python3-tessera; do
  check "$package: a .deb in $debs" test -f "$(deb "$package")"
done

# ---- what each package holds, and what it depends on
contents() { dpkg-deb -c "$(deb "$1")" | awk '{print $6}' | sed 's|^\./||; /\/$/d; /^$/d' | grep -v '^usr/share/doc/' | sort | tr '\n' ' '; }
field() { dpkg-deb -f "$(deb "$1")" "$2"; }
holds() {   # package, expected file list (a pattern)
  local got; got=$(contents "$1")
  if [[ $got == $2 ]]; then pass "$1 holds $2"; else fail "$1 holds $2" "$got"; fi
}
holds libtessera1 "usr/lib/libtessera.so.1 usr/lib/libtessera.so.1.0.0 "
holds libtessera-dev "usr/include/tessera.h usr/lib/cmake/Tessera/TesseraConfig.cmake usr/lib/cmake/Tessera/TesseraConfigVersion.cmake usr/lib/cmake/Tessera/TesseraTargets-release.cmake usr/lib/cmake/Tessera/TesseraTargets.cmake usr/lib/libtessera.so usr/lib/pkgconfig/tessera.pc "
holds tessera-tools "usr/bin/tessera usr/bin/tessera-convert usr/bin/tessera-debugview usr/bin/tessera-read usr/share/man/man1/tessera-convert.1.gz usr/share/man/man1/tessera-debugview.1.gz usr/share/man/man1/tessera-read.1.gz usr/share/man/man1/tessera.1.gz "
holds python3-tessera "usr/lib/python3/dist-packages/tessera/__init__.py usr/lib/python3/dist-packages/tessera/__init__.pyi usr/lib/python3/dist-packages/tessera/_colors.py usr/lib/python3/dist-packages/tessera/_settings.py usr/lib/python3/dist-packages/tessera/_terminal.py usr/lib/python3/dist-packages/tessera/_tessera.cpython-3*-linux-gnu.so usr/lib/python3/dist-packages/tessera/dask.py usr/lib/python3/dist-packages/tessera/py.typed "
version=$(field libtessera1 Version)
depends() {   # package, pattern the Depends field must match
  local got; got=$(field "$1" Depends)
  if [[ $got == $2 ]]; then pass "$1 depends on $2"; else fail "$1 depends on $2" "$got"; fi
}
depends libtessera-dev "libtessera1 (= $version)"
depends python3-tessera "*libtessera1 (>= 1.0.0)*python3 (>= 3.*), python3 (<< 3.*)"
depends tessera-tools "*libc6*"
check "python3-tessera suggests Dask for tessera.dask" test "$(field python3-tessera Suggests)" = "python3-dask, python3-distributed"
dpkg-deb --ctrl-tarfile "$(deb libtessera1)" | tar -x -C "$work" ./symbols ./shlibs ./triggers 2>/dev/null
check "libtessera1: a symbols file with every exported tessera_ function" \
  bash -c "diff <(sed -n 's/^ \(tessera_[a-z0-9_]*\)@Base .*/\1/p' '$work/symbols' | sort) \
                <(nm -D --defined-only '$build/library/capi/libtessera.so.1' | awk '{print \$3}' | sort)"
check "libtessera1: its shlibs line names the soname" grep -qx "libtessera 1 libtessera1 (>= 1.0.0)" "$work/shlibs"
check "libtessera1: runs ldconfig through a trigger" grep -qx "activate-noawait ldconfig" "$work/triggers"

# ---- lintian: no error, and no warning beyond the ones the packaging keeps
# (an initial upload closes no Debian bug; the reused build's libdir is lib,
# not the multiarch one).
allowed='^W: [a-z0-9-]+: (initial-upload-closes-no-bugs|pkg-config-unavailable-for-cross-compilation) '
lintian --tag-display-limit 0 "$debs"/*.deb >"$work/lintian.txt" 2>&1
unexpected=$(grep -E '^[EW]: ' "$work/lintian.txt" | grep -Ev "$allowed")
if [ -z "$unexpected" ] && ! grep -q '^E: ' "$work/lintian.txt"; then pass "lintian: no error, only the known warnings"
else fail "lintian: no error, only the known warnings" "$(echo $unexpected)"; fi

# ---- a C consumer through pkg-config with a sysroot, and through find_package
dev=$(unpack dev libtessera1 libtessera-dev)
consumer=$root/tests/library/capi/consumer
flags=$(PKG_CONFIG_SYSROOT_DIR=$dev PKG_CONFIG_LIBDIR=$dev/usr/lib/pkgconfig pkg-config --cflags --libs tessera | sed "s/ *$//")
check "pkg-config with the sysroot points into the unpacked tree" test "$flags" = "-I$dev/usr/include -L$dev/usr/lib -ltessera"
# shellcheck disable=SC2086
check "the consumer builds through pkg-config" cc "$consumer/consumer.c" $flags -o "$work/pkg-consumer"
check "the pkg-config consumer runs" env LD_LIBRARY_PATH="$dev/usr/lib" "$work/pkg-consumer"
check "the consumer builds through find_package(Tessera)" \
  bash -c "cmake -S '$consumer' -B '$work/cmake-consumer' -G Ninja -DCMAKE_PREFIX_PATH='$dev/usr' && cmake --build '$work/cmake-consumer'"
check "the find_package consumer runs against the unpacked library" \
  bash -c "env LD_LIBRARY_PATH='$dev/usr/lib' ldd '$work/cmake-consumer/consumer' | grep -q '$dev/usr/lib/libtessera.so.1' \
           && env LD_LIBRARY_PATH='$dev/usr/lib' '$work/cmake-consumer/consumer'"

# ---- the tools from their own root
tools=$(unpack tools tessera-tools)
check "tessera from the package writes a PNG" \
  bash -c "'$tools/usr/bin/tessera' -o '$work/hello.png' 'HELLO WORLD' && pngcheck -q '$work/hello.png'"
check "tessera's picture is the build's" \
  bash -c "'$build/tools/tessera' -o '$work/hello-build.png' 'HELLO WORLD' && cmp '$work/hello.png' '$work/hello-build.png'"
check "tessera-convert from the package converts it to BMP" \
  bash -c "'$tools/usr/bin/tessera-convert' '$work/hello.png' '$work/hello.bmp' && test \"\$(head -c 2 '$work/hello.bmp')\" = BM"
check "tessera-debugview from the package answers --help" "$tools/usr/bin/tessera-debugview" --help
check "tessera-read from the package reads the PNG and the BMP back" \
  bash -c "test \"\$('$tools/usr/bin/tessera-read' --no-filename '$work/hello.png' '$work/hello.bmp')\" = \"\$(printf 'HELLO WORLD\\nHELLO WORLD')\""
check "tessera from the package verifies a batch" \
  bash -c "printf 'ONE\\nTWO\\n' | '$tools/usr/bin/tessera' --batch - -o '$work/verified' --verify 2>&1 | grep -q '^tessera: verify: 2 pictures read back'"
check "man finds the packaged tessera(1)" \
  bash -c "MANPATH='$tools/usr/share/man' man -P cat tessera 2>/dev/null | grep -q -- '--batch'"
check "man finds the packaged tessera-read(1)" \
  bash -c "MANPATH='$tools/usr/share/man' man -P cat tessera-read 2>/dev/null | grep -q -- '--json'"

# ---- the Python module with the library it depends on, by Debian's python3
python=$(unpack python libtessera1 python3-tessera)
check "python3-tessera: no RUNPATH in the extension" \
  bash -c "! readelf -d '$python'/usr/lib/python3/dist-packages/tessera/_tessera.*.so | grep -q 'R.*PATH'"
check "python3-tessera imports and makes a grid and a PNG" \
  env -C / PYTHONPATH="$python/usr/lib/python3/dist-packages" LD_LIBRARY_PATH="$python/usr/lib" PYTHONDONTWRITEBYTECODE=1 \
  /usr/bin/python3 -I -c "import sys; sys.path.insert(0, '$python/usr/lib/python3/dist-packages'); sys.argv = ['', '$python']; exec(open('$root/tests/packaging/check_python_package.py').read())"

# ---- the symbols check itself: a symbol that the library no longer exports fails the build
cp -r "$root/packaging" "$work/packaging-copy"
echo " tessera_removed_call@Base 1.0.0" >>"$work/packaging-copy/debian/libtessera1.symbols"
symbols_check() {   # name, word the failure must name
  if bash "$work/packaging-copy/debian/make-debs.sh" "$build" "$work/never" >"$work/symbols-check.log" 2>&1; then
    fail "$1" "the packages were made"
  elif grep -q "$2" "$work/symbols-check.log"; then pass "$1"
  else fail "$1" "another failure; see $work/symbols-check.log"; fi
}
symbols_check "make-debs fails when an exported symbol disappears" tessera_removed_call
# and when the library exports a symbol that the file does not list
grep -v -e tessera_removed_call -e tessera_get_size@ "$root/packaging/debian/libtessera1.symbols" \
  >"$work/packaging-copy/debian/libtessera1.symbols"
symbols_check "make-debs fails when a new exported symbol is not in the symbols file" "+ tessera_get_size@Base"

summary
