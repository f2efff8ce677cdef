"""The package's PEP 517 build backend: the project's CMake builds the
extension, the standard library packs the wheel.

    python3 -m pip install --no-build-isolation ./bindings/python

needs cmake, a C++20 compiler, pybind11-dev and the interpreter's headers
(bash scripts/install-deps.sh python), but no setuptools, no wheel package
and no network. The wheel carries libtessera beside the extension, which
finds it through $ORIGIN. Only wheels are made: the package builds from a
checkout, which an sdist of this folder alone would not be.

    python3 -m pip wheel --no-build-isolation --config-settings=build-folder=build/release ./bindings/python

packs the extension and library of a CMake folder that is already built (with
-DTESSERA_PYTHON=ON, for this interpreter) instead of building again: how
scripts/package.sh wheels the binaries that the tests ran.
"""

import base64
import hashlib
import os
import pathlib
import re
import shutil
import subprocess
import sys
import sysconfig
import tempfile
import zipfile

HERE = pathlib.Path(__file__).resolve().parent.parent
ROOT = HERE.parent.parent
NAME = "tessera"
SUMMARY = "QR code symbols (ISO/IEC 18004 Model 2 and Micro QR) as grids, PNG, BMP, SVG, EPS and terminal text, from libtessera"
LICENSE = "Proprietary"
CLASSIFIERS = [
    "Development Status :: 5 - Production/Stable",
    "Intended Audience :: Developers",
    "License :: Other/Proprietary License",
    "Operating System :: POSIX :: Linux",
    "Programming Language :: C++",
    "Programming Language :: Python :: 3",
    "Programming Language :: Python :: 3 :: Only",
    "Programming Language :: Python :: 3.9",
    "Programming Language :: Python :: 3.10",
    "Programming Language :: Python :: 3.11",
    "Programming Language :: Python :: 3.12",
    "Programming Language :: Python :: Implementation :: CPython",
    "Topic :: Multimedia :: Graphics",
    "Typing :: Typed",
]
DESCRIPTION = """\
Tessera turns a text into a QR code symbol (ISO/IEC 18004 Model 2 or Micro QR)
and hands it back as a grid of modules or as a PNG, BMP, SVG or EPS picture.

    import tessera
    code = tessera.QRCode("HELLO WORLD")
    code.save("hello.png", size=300)

The wheel carries the C library libtessera beside the extension module.
`tessera.dask` (with the extra `tessera[dask]`) makes a batch of pictures,
one per line of a text file, on a Dask cluster.
"""


def _version():
    # One version for the library and the package: the project's.
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    match = re.search(r"project\(\s*Tessera\s+VERSION\s+([0-9.]+)", text)
    if not match:
        raise RuntimeError(f"no project version in {ROOT / 'CMakeLists.txt'}")
    return match.group(1)


def _tag():
    python = f"cp{sys.version_info.major}{sys.version_info.minor}"
    platform = sysconfig.get_platform().replace("-", "_").replace(".", "_")
    return f"{python}-{python}-{platform}"


def _build_folder():
    """This interpreter's CMake folder, kept between builds. One per interpreter
    (its real file, version and headers): two interpreters with the same ABI tag,
    such as Debian's 3.11.2 and a 3.11.7 of one's own, never share a cache, while
    the venvs of one interpreter share its folder."""
    identity = "\n".join([os.path.realpath(sys.executable), sys.version,
                          sysconfig.get_paths()["include"], sys.base_prefix])
    digest = hashlib.sha256(identity.encode()).hexdigest()[:16]
    return HERE / "build" / f"cmake-{sysconfig.get_config_var('SOABI') or _tag()}-{digest}"


def _build_package(into):
    """Builds and installs the package folder tessera/ into the folder into."""
    if not (ROOT / "library" / "capi" / "tessera.h").is_file():
        raise RuntimeError(f"{ROOT} is not a Tessera checkout: build the package from its bindings/python folder")
    build = _build_folder()
    configure = ["cmake", "-S", str(ROOT), "-B", str(build),
                 "-DCMAKE_BUILD_TYPE=Release", "-DTESSERA_PYTHON=ON",
                 "-DTESSERA_TESTS=OFF", "-DTESSERA_BENCH=OFF",
                 f"-DPython_EXECUTABLE={sys.executable}",
                 "-DTESSERA_PYTHON_BUNDLE_LIBRARY=ON", "-DTESSERA_PYTHON_SITE_PACKAGES=."]
    if shutil.which("ninja") and not (build / "CMakeCache.txt").exists():
        configure += ["-G", "Ninja"]
    # pip hides a successful build's output; a failing one shows it.
    subprocess.run(configure, check=True, stdout=sys.stderr)
    subprocess.run(["cmake", "--build", str(build), "--target", "tessera_python", "-j", str(os.cpu_count() or 1)],
                   check=True, stdout=sys.stderr)
    subprocess.run(["cmake", "--install", str(build), "--component", "python", "--prefix", str(into)],
                   check=True, stdout=sys.stderr)


def _cache_value(build, name):
    for line in (build / "CMakeCache.txt").read_text(encoding="utf-8").splitlines():
        key, _, value = line.partition("=")
        if key.split(":")[0] == name:
            return value
    return None


def _package_from_build(build, into):
    """Installs the package folder tessera/ of the built CMake folder build into
    the folder into, with libtessera beside the extension, found through $ORIGIN."""
    build = pathlib.Path(build).resolve()
    if not (build / "CMakeCache.txt").is_file():
        raise RuntimeError(f"build-folder {build} is not a configured CMake folder")
    if _cache_value(build, "TESSERA_PYTHON") != "ON":
        raise RuntimeError(f"build-folder {build} was configured without -DTESSERA_PYTHON=ON")
    suffix = sysconfig.get_config_var("EXT_SUFFIX")
    built = list((build / "bindings" / "python" / NAME).glob("_tessera.*"))
    if not any(p.name == f"_tessera{suffix}" for p in built):
        raise RuntimeError(f"build-folder {build} holds {[p.name for p in built] or 'no extension'}, "
                           f"not the _tessera{suffix} of {sys.executable}")
    with tempfile.TemporaryDirectory() as prefix:
        subprocess.run(["cmake", "--install", str(build), "--component", "python", "--prefix", prefix],
                       check=True, stdout=sys.stderr)
        site = _cache_value(build, "TESSERA_PYTHON_SITE_PACKAGES")
        shutil.copytree(pathlib.Path(prefix, site, NAME), pathlib.Path(into, NAME))
    package = pathlib.Path(into, NAME)
    major = _version().split(".")[0]
    library = build / "library" / "capi" / f"libtessera.so.{major}"
    shutil.copyfile(library.resolve(), package / library.name)
    subprocess.run(["cmake", f"-DFILE={package / f'_tessera{suffix}'}", "-DRUNPATH=$ORIGIN",
                    "-P", str(ROOT / "packaging" / "SetRunpath.cmake")], check=True, stdout=sys.stderr)


def _metadata(version):
    lines = [
        "Metadata-Version: 2.1", f"Name: {NAME}", f"Version: {version}", f"Summary: {SUMMARY}",
        "Author: Tessera developers", f"License: {LICENSE}",
        *(f"Classifier: {c}" for c in CLASSIFIERS),
        "Requires-Python: >=3.9", "Provides-Extra: dask", 'Requires-Dist: dask[distributed]; extra == "dask"',
        "Description-Content-Type: text/markdown",
    ]
    return "\n".join(lines) + "\n\n" + DESCRIPTION


def _record_line(name, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return f"{name},sha256={digest},{len(data)}"


def get_requires_for_build_wheel(config_settings=None):
    return []


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    version = _version()
    tag = _tag()
    dist_info = f"{NAME}-{version}.dist-info"
    wheel_name = f"{NAME}-{version}-{tag}.whl"
    metadata = {
        f"{dist_info}/METADATA": _metadata(version),
        f"{dist_info}/WHEEL": (f"Wheel-Version: 1.0\nGenerator: tessera_build\nRoot-Is-Purelib: false\n"
                               f"Tag: {tag}\n"),
        f"{dist_info}/top_level.txt": f"{NAME}\n",
    }
    with tempfile.TemporaryDirectory() as staging:
        build = (config_settings or {}).get("build-folder")
        if build:
            _package_from_build(build, staging)
        else:
            _build_package(staging)
        files = sorted(p for p in pathlib.Path(staging, NAME).rglob("*") if p.is_file())
        if not any(p.name.startswith("_tessera.") for p in files):
            raise RuntimeError("the build made no extension module")
        records = []
        target = pathlib.Path(wheel_directory) / wheel_name
        with zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as wheel:
            for path in files:
                name = path.relative_to(staging).as_posix()
                data = path.read_bytes()
                info = zipfile.ZipInfo(name, date_time=(1980, 1, 1, 0, 0, 0))
                info.external_attr = (0o755 if os.access(path, os.X_OK) else 0o644) << 16
                info.compress_type = zipfile.ZIP_DEFLATED
                wheel.writestr(info, data)
                records.append(_record_line(name, data))
            for name, text in metadata.items():
                wheel.writestr(name, text)
                records.append(_record_line(name, text.encode()))
            records.append(f"{dist_info}/RECORD,,")
            wheel.writestr(f"{dist_info}/RECORD", "\n".join(records) + "\n")
    return wheel_name


def build_sdist(sdist_directory, config_settings=None):
    raise RuntimeError("tessera builds from a Tessera checkout only: pip install ./bindings/python")
