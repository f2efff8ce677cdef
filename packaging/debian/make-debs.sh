#!/usr/bin/env bash
# Builds the Debian packages libtessera1, libtessera-dev, tessera-tools and
# python3-tessera from a CMake build folder that is already built (with
# TESSERA_PYTHON=ON), the way debhelper would: the build installed under
# DESTDIR with prefix /usr, its files split by path into one tree per package,
# stripped, the dependencies found by dpkg-shlibdeps, the library's exports
# checked against libtessera1.symbols by dpkg-gensymbols (a symbol that
# disappears fails the build, and so does a new one that the file does not
# list yet: add its line with the upstream version it first ships in), the
# control files written by dpkg-gencontrol.
# No second compile: the packages carry exactly the binaries that were tested.
#
#   packaging/debian/make-debs.sh BUILD_FOLDER OUT_FOLDER
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(realpath "${1:?usage: make-debs.sh BUILD_FOLDER OUT_FOLDER}")
out=$(realpath -m "${2:?usage: make-debs.sh BUILD_FOLDER OUT_FOLDER}")

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
python=$(sed -n 's/^TESSERA_PYTHON_INTERPRETER:INTERNAL=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "make-debs: $build is not a configured Tessera build" >&2; exit 1; }
[ -n "$python" ] || { echo "make-debs: $build was configured without -DTESSERA_PYTHON=ON" >&2; exit 1; }
deb_version=$(sed -n '1s/^tessera (\(.*\)).*/\1/p' "$here/changelog")
[ "${deb_version%-*}" = "$version" ] || {
  echo "make-debs: packaging/debian/changelog is at $deb_version, the project at $version: add a changelog entry" >&2; exit 1; }
arch=$(dpkg --print-architecture)
py_minor=$("$python" -c 'import sys; print(f"{sys.version_info[0]}.{sys.version_info[1]}")')
py_next=$("$python" -c 'import sys; print(f"{sys.version_info[0]}.{sys.version_info[1] + 1}")')

# The tree dpkg's tools expect: debian/control, debian/changelog, debian/<package>/.
work=$build/packaging/debian-work
rm -rf "$work"
mkdir -p "$work/debian" "$out"
sed -e "s/@ARCH@/$arch/" -e "s/@VERSION@/$deb_version/" \
    -e "s/@PYTHON_DEPENDS@/python3 (>= $py_minor), python3 (<< $py_next)/" "$here/control.in" >"$work/debian/control"
cp "$here/changelog" "$work/debian/changelog"
cp "$here/libtessera1.symbols" "$work/debian/libtessera1.symbols"

stage=$work/stage
DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")
site=$(sed -n 's/^TESSERA_PYTHON_SITE_PACKAGES:STRING=//p' "$build/CMakeCache.txt")

take() {   # package, paths under the stage...: moves them into the package's tree
  local package=$1; shift
  local path
  for path in "$@"; do
    [ -e "$stage/$path" ] || [ -L "$stage/$path" ] || continue
    mkdir -p "$work/debian/$package/$(dirname "$path")"
    mv "$stage/$path" "$work/debian/$package/$path"
  done
}
take libtessera1 "usr/$libdir/libtessera.so.${version%%.*}" "usr/$libdir/libtessera.so.$version"
take libtessera-dev usr/include "usr/$libdir/libtessera.so" "usr/$libdir/pkgconfig" "usr/$libdir/cmake"
take tessera-tools usr/bin usr/share/man
# Debian's place for modules of every Python 3; libtessera.so.1 is on the
# loader's own path, so the extension needs no RUNPATH.
mkdir -p "$work/debian/python3-tessera/usr/lib/python3/dist-packages"
mv "$stage/usr/$site/tessera" "$work/debian/python3-tessera/usr/lib/python3/dist-packages/tessera"
extension=$(echo "$work"/debian/python3-tessera/usr/lib/python3/dist-packages/tessera/_tessera.*.so)
cmake -DFILE="$extension" -P "$here/../SetRunpath.cmake" >/dev/null

left=$(find "$stage" -type f -o -type l)
[ -z "$left" ] || { echo "make-debs: files of the install that no package takes:" >&2; echo "$left" >&2; exit 1; }

packages=(libtessera1 libtessera-dev tessera-tools python3-tessera)
cd "$work"
for package in "${packages[@]}"; do
  tree=debian/$package
  doc=$tree/usr/share/doc/$package
  mkdir -p "$doc" "$tree/DEBIAN"
  cp "$here/copyright" "$doc/copyright"
  gzip -9nc "$here/changelog" >"$doc/changelog.Debian.gz"
  [ -d "$tree/usr/share/man" ] && find "$tree/usr/share/man" -type f ! -name '*.gz' -exec gzip -9n {} +
  # Ownership and modes as dh_fixperms leaves them; ELF files stripped as dh_strip does.
  find "$tree" -type d -exec chmod 0755 {} +
  find "$tree" -type f -exec chmod 0644 {} +
  [ -d "$tree/usr/bin" ] && find "$tree/usr/bin" -type f -exec chmod 0755 {} +
  while IFS= read -r -d '' file; do
    if [ "$(head -c 4 "$file" | od -An -tx1 | tr -d ' ')" = 7f454c46 ]; then
      strip --remove-section=.comment --remove-section=.note --strip-unneeded "$file"
    fi
  done < <(find "$tree" -type f -print0)
done

# The library: its exports against the symbols file, ldconfig at install.
dpkg-gensymbols -c2 -plibtessera1 -Pdebian/libtessera1 -v"$deb_version" -edebian/libtessera1/usr/$libdir/libtessera.so.*.*
echo "activate-noawait ldconfig" >debian/libtessera1/DEBIAN/triggers
# For packages built by tools that read shlibs rather than symbols.
echo "libtessera ${version%%.*} libtessera1 (>= $version)" >debian/libtessera1/DEBIAN/shlibs
chmod 0644 debian/libtessera1/DEBIAN/*
for package in libtessera1 tessera-tools python3-tessera; do
  mapfile -t elves < <(find "debian/$package" -path "debian/$package/DEBIAN" -prune -o -type f -print \
                        | while read -r f; do [ "$(head -c 4 "$f" | od -An -tx1 | tr -d ' ')" = 7f454c46 ] && echo "$f"; done)
  dpkg-shlibdeps -Tdebian/$package.substvars "${elves[@]}" 2>/dev/null
done
for package in "${packages[@]}"; do
  tree=debian/$package
  substvars=()
  [ -f "debian/$package.substvars" ] && substvars=(-Tdebian/$package.substvars)
  dpkg-gencontrol -p"$package" -P"$tree" "${substvars[@]}" 2>/dev/null
  (cd "$tree" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | LC_ALL=C sort -z | xargs -0 md5sum >DEBIAN/md5sums)
  chmod 0644 "$tree/DEBIAN/md5sums"
  dpkg-deb --root-owner-group -Zxz --build "$tree" "$out/${package}_${deb_version}_$arch.deb" >/dev/null
  echo "make-debs: $out/${package}_${deb_version}_$arch.deb"
done
