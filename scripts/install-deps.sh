#!/usr/bin/env bash
# Installs the Debian packages that a job needs, by group:
#   install-deps.sh build   the Linux library and tool (scripts/run.sh)
#   install-deps.sh test    build + test tools, the Windows cross build and Wine, and the
#                           benchmarks' peers, whose benchmarks the tests build (scripts/test.sh)
#   install-deps.sh bench   build + the peers the benchmarks compare with (scripts/bench.sh)
#   install-deps.sh fuzz    build + clang's libFuzzer (scripts/fuzz.sh)
#   install-deps.sh python  build + what the Python module is built from (pip install ./bindings/python)
#   install-deps.sh package build + python + what scripts/package.sh needs (dpkg tools, lintian, wixl)
# Several groups may be given; the default is "test". Idempotent: packages
# already present are left alone, and apt is not touched when nothing is missing.
set -euo pipefail

# The picture decoders of the raster's input (PNG, JPEG, GIF, TIFF) are part of the Linux build.
build=(build-essential cmake ninja-build pkg-config zlib1g-dev
       libpng-dev libjpeg62-turbo-dev libgif-dev libtiff-dev)
# A real PNG reader, a PNG checker, a QR decoder, the format check, the
# Windows cross build with its Wine test run, libwebp (loaded at run time)
# with its command-line tools for the WebP tests, pytest and Pillow for the
# Python package (numpy for the reader's distorted pictures), an SVG renderer, Ghostscript, xmllint and the SVG 1.1
# DTD for the vector pictures; segno, a black box, for the reference grids of
# the error-correction levels and the SVG size, the qrencode tool for the
# tool's conventions, and groff for the man pages; python-qrcode, a black box
# too, for the Python package's byte-mode grids, and IPython's display
# formatter for its notebook pictures; lintian, venv and msitools' wixl for the
# packages (scripts/package.sh); Dask for the batch over a cluster; numpy for
# the pixel arrays tessera.read takes.
test=(libgtest-dev libpng-dev pngcheck libzbar-dev zbar-tools clang-format python3-segno
      g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev
      wine64 wine64-tools libwine-dev
      libqrencode-dev
      libwebp7 webp
      python3-pytest python3-pil python3-numpy python3-qrcode python3-ipython
      librsvg2-bin ghostscript libxml2-utils w3c-sgml-lib
      qrencode groff-base
      lintian python3-venv python3-pip wixl msitools
      python3-dask python3-distributed python3-numpy)
# clang's libFuzzer with its sanitizer runtimes and symbolizer (scripts/fuzz.sh).
fuzz=(clang-14 libclang-rt-14-dev llvm-14 libwebp7)
# Peers, used as black boxes; Pillow draws python-qrcode's pictures; zbar and
# numpy for the reader's benchmark and its rate table.
bench=(libpng-dev libqrencode-dev python3-segno python3-qrcode python3-pil libzbar-dev python3-numpy)
# The Python module: pybind11's headers and CMake package, Python's headers.
python=(pybind11-dev python3-dev)
# scripts/package.sh: the Debian packages, the wheel, the Windows installer.
package=(dpkg-dev lintian python3-venv python3-pip wixl msitools g++-mingw-w64-x86-64-posix mingw-w64-tools
         libz-mingw-w64-dev wine64-tools libwine-dev)

groups=("$@")
[ ${#groups[@]} -eq 0 ] && groups=(test)

packages=("${build[@]}")
for group in "${groups[@]}"; do
  case $group in
    build) ;;
    test) packages+=("${test[@]}" "${python[@]}") ;;
    bench) packages+=("${bench[@]}" "${python[@]}") ;;
    python) packages+=("${python[@]}") ;;
    package) packages+=("${python[@]}" "${package[@]}") ;;
    fuzz) packages+=("${fuzz[@]}") ;;
    *) echo "install-deps: unknown group '$group' (build, test, bench, fuzz, python, package)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
echo "install-deps: done"
