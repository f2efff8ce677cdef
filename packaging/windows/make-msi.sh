#!/usr/bin/env bash
# Builds the Windows installers from a built mingw-w64 folder with wixl
# (msitools): Tessera.msi (per machine, Program Files, HKLM) and
# Tessera-user.msi (per user, %LOCALAPPDATA%\Programs, HKCU).
#
#   packaging/windows/make-msi.sh WINDOWS_BUILD_FOLDER OUT_FOLDER
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:?usage: make-msi.sh WINDOWS_BUILD_FOLDER OUT_FOLDER}")
out=$(realpath -m "${2:?usage: make-msi.sh WINDOWS_BUILD_FOLDER OUT_FOLDER}")
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "make-msi: $build is not a configured Tessera build" >&2; exit 1; }
for file in library/windows/Tessera.dll generator/com/typelib/Tessera.tlb tools/tessera.exe \
            tools/convert/tessera-convert.exe tools/debugview/tessera-debugview.exe; do
  [ -f "$build/$file" ] || { echo "make-msi: $build/$file is missing: build the Windows folder first" >&2; exit 1; }
done
mkdir -p "$out"
for scope in perMachine perUser; do
  name=Tessera.msi
  [ $scope = perUser ] && name=Tessera-user.msi
  # wixl's only output on success is a GLib warning about a property it does not know.
  # The sources by paths relative to the build folder: wixl cannot open absolute ones.
  (cd "$build" && wixl -a x64 -I "$here" -D Build=. -D Version="$version" -D Scope=$scope \
     -o "$out/$name.part" "$here/Tessera.wxs") 2>"$out/$name.log" || { cat "$out/$name.log" >&2; rm -f "$out/$name.part"; exit 1; }
  mv "$out/$name.part" "$out/$name"
  rm -f "$out/$name.log"
  echo "make-msi: $out/$name"
done
