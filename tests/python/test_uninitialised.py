"""A QRCode made by __new__ alone, without __init__, has no symbol behind it:
every member raises TypeError and none touches memory that was never set.

Each member runs in an interpreter of its own, so that a crash fails its own
case instead of ending the test run."""

import os
import subprocess
import sys
import textwrap

import pytest

# Each expression uses `code`; `path` is a file name it may write to.
MEMBERS = [
    "code.rows", "code.columns", "code.version", "code.quiet_zone",
    "code.data", "code.matrix", "code.encoding", "repr(code)",
    "memoryview(code)", "bytes(code)", "code.micro", "code.structured_append",
    "code.error", "code.mask", "code._modes", "code._choices", "hash(code)",
    "code._picture(_tessera.PictureKind.PNG, (50, 0, 0xFFFFFF, 4, 255, 255, 0, False))",
    "code._save_file(_tessera.PictureKind.PNG, os.fsencode(path), (50, 0, 0xFFFFFF, 4, 255, 255, 0, False))",
    # The package's own, written in Python over the extension.
    "code.png()", "code.bmp(size=30)", "code.svg()", "code.eps()", "code.svg_inline()", "code._repr_png_()",
    "code.designator", "code.mode", "code == code", "pickle.dumps(code)", "code.terminal(io.StringIO())",
    "code.save(path)", "code.save(io.BytesIO())",
]
PACKAGE_ONLY = ("code.png(", "code.bmp(", "code.svg", "code.eps(", "code._repr", "code.designator", "code.mode",
                "code == ", "pickle.", "code.terminal(", "code.save(")

# The expression must work on a real object (so that a TypeError below is the
# check's, not a wrong call's), then raise on the bare one of each class.
PROBE = textwrap.dedent("""\
    import io, os, pickle, sys
    import tessera
    from tessera import _tessera
    path = sys.argv[2]
    member, package_only = sys.argv[1], sys.argv[3] == "1"
    kinds = [tessera.QRCode] if package_only else [_tessera.QRCode, tessera.QRCode]
    for kind in kinds:
        code = kind("HELLO WORLD")
        eval(member)
        if os.path.exists(path):
            os.remove(path)
        code = kind.__new__(kind)
        try:
            eval(member)
        except TypeError as error:
            assert "never initialised" in str(error), str(error)
        else:
            raise AssertionError(f"{kind.__name__}: no TypeError")
        assert not os.path.exists(path), "something was written"
    print("OK")
""")


@pytest.mark.parametrize("member", MEMBERS)
def test_every_member_of_an_object_never_initialised_raises_type_error(tmp_path, member):
    package_only = "1" if member.startswith(PACKAGE_ONLY) else "0"
    run = subprocess.run([sys.executable, "-c", PROBE, member, str(tmp_path / "x.png"), package_only],
                         capture_output=True, text=True, timeout=60, env=os.environ)
    assert (run.returncode, run.stdout, run.stderr) == (0, "OK\n", "")
