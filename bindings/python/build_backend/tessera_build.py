"""The package's PEP 517 build backend: the project's CMake builds the
extension, the standard library packs the wheel.

    python3 -m pip install --no-build-isolation ./bindings/python

needs cmake, a C++20 compiler, pybind11-dev and the interpreter's headers
(bash scripts/install-deps.sh python), but no setuptools, no wheel package
and no network. The wheel carries libtessera beside the extension, which
finds it through $ORIGIN. Only wheels are made: the package builds from a
checkout, which an sdist of this folder alone would not be.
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
SUMMARY = "QR code symbols (ISO/IEC 18004 Model 2) as grids, PNG, BMP, SVG, EPS and terminal text, from libtessera"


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


def _build_package(into):
    """Builds and installs the package folder tessera/ into the folder into."""
    if not (ROOT / "library" / "capi" / "tessera.h").is_file():
        raise RuntimeError(f"{ROOT} is not a Tessera checkout: build the package from its bindings/python folder")
    build = HERE / "build" / f"cmake-{sysconfig.get_config_var('SOABI') or _tag()}"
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
        f"{dist_info}/METADATA": (f"Metadata-Version: 2.1\nName: {NAME}\nVersion: {version}\n"
                                  f"Summary: {SUMMARY}\nRequires-Python: >=3.9\n"),
        f"{dist_info}/WHEEL": (f"Wheel-Version: 1.0\nGenerator: tessera_build\nRoot-Is-Purelib: false\n"
                               f"Tag: {tag}\n"),
        f"{dist_info}/top_level.txt": f"{NAME}\n",
    }
    with tempfile.TemporaryDirectory() as staging:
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
