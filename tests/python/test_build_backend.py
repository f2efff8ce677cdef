"""The pip backend's CMake folder: one per interpreter, so that two
interpreters with the same ABI tag never build against each other's headers,
while the venvs of one interpreter reuse its folder."""

import os
import pathlib
import shutil
import subprocess
import sys
import venv

import pytest

BINDINGS = pathlib.Path(__file__).resolve().parent.parent.parent / "bindings" / "python"

ASK = ("import os, sys, sysconfig, tessera_build; print(tessera_build._build_folder()); "
       "print(sysconfig.get_config_var('SOABI')); print(os.path.realpath(sys.executable))")


def ask_backend(interpreter):
    """The folder and ABI tag that the backend chooses when run by interpreter,
    and the interpreter's own file (a launcher such as pyenv's resolved)."""
    environment = dict(os.environ, PYTHONPATH=str(BINDINGS / "build_backend"), PYTHONDONTWRITEBYTECODE="1")
    run = subprocess.run([str(interpreter), "-c", ASK], capture_output=True, text=True, env=environment,
                         timeout=60, check=True)
    folder, tag, real = run.stdout.splitlines()
    return pathlib.Path(folder), tag, real


@pytest.fixture(scope="module")
def copy(tmp_path_factory):
    """A second interpreter: the same build of Python as another file, the way
    a second installation of one version looks."""
    target = tmp_path_factory.mktemp("other") / "python3"
    shutil.copy2(os.path.realpath(sys.executable), target)
    return target


def test_two_interpreters_of_one_abi_tag_get_two_folders(copy):
    mine, my_tag, _ = ask_backend(sys.executable)
    theirs, their_tag, _ = ask_backend(copy)
    assert my_tag == their_tag  # what the old folder name was made of
    assert mine != theirs
    for folder in (mine, theirs):
        assert folder.parent == BINDINGS / "build" and folder.name.startswith(f"cmake-{my_tag}-")


def test_every_interpreter_on_the_path_has_a_folder_of_its_own(copy):
    users = {}  # folder -> the interpreters that chose it
    for launcher in {shutil.which("python3"), shutil.which("python3.11"), sys.executable, str(copy)} - {None}:
        folder, _, real = ask_backend(launcher)
        users.setdefault(folder, set()).add(real)
    assert len(users) >= 2 and all(len(reals) == 1 for reals in users.values()), users


def test_a_venv_reuses_its_interpreters_folder(tmp_path):
    venv.create(tmp_path / "venv", with_pip=False, symlinks=True)
    assert ask_backend(tmp_path / "venv" / "bin" / "python")[0] == ask_backend(sys.executable)[0]
