"""tessera.dask on a LocalCluster of two worker processes: the pictures of a
batch over several partitions have the names and bytes that `tessera --batch`
gives the same file, a failing line is reported with its number and leaves no
file while the others are made, and a Dask bag numbers its lines the same way."""

import os
import subprocess
import sys

import dask.bag
import pytest
from dask.distributed import Client, LocalCluster

import tessera
import tessera.dask

TOO_LONG = "x" * 3000  # more than a version 40 symbol holds at level L


@pytest.fixture(scope="module")
def client():
    # dashboard_address=None: no web server on a port another test run may hold.
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None) as cluster:
        with Client(cluster) as client:
            yield client


@pytest.fixture(scope="module")
def texts(tmp_path_factory):
    """A few hundred lines: texts of every mode, an empty line, CRLF endings,
    text outside ASCII, a "\\r" inside a line, two lines that are not UTF-8,
    two lines too long for any symbol, no "\\n" at the end."""
    lines = [f"https://example.com/item/{n}" if n % 3 else str(10**12 + n) for n in range(300)]
    lines[7] = ""
    lines[40] = "Grüße, 中文 テキスト\r"
    lines[41] = "HELLO WORLD\r"
    lines[60] = "one line\rwith a carriage return inside"
    lines[99] = TOO_LONG
    lines[250] = TOO_LONG
    path = tmp_path_factory.mktemp("texts") / "texts.txt"
    data = "\n".join(lines).encode("utf-8")
    # Line 131 with a lone continuation byte, line 132 cut inside a character.
    data = data.replace(lines[130].encode() + b"\n", b"caf\xe9 au lait\n", 1)
    data = data.replace(lines[131].encode() + b"\n", b"\xe4\xb8\n", 1)
    path.write_bytes(data)
    return path, len(lines)


def batch_with_the_tool(texts, folder):
    run = subprocess.run([os.environ["TESSERA_TOOL"], "--batch", str(texts), "-o", str(folder)],
                         capture_output=True, text=True, timeout=120)
    return run.returncode, run.stderr


def test_a_file_over_partitions_gives_the_tools_names_and_bytes(client, texts, tmp_path):
    path, count = texts
    # A few hundred bytes a partition: the line numbers must run on across them.
    report = tessera.dask.make_pictures(path, tmp_path / "dask", blocksize=1500, client=client)
    assert dask.bag.read_text(str(path), blocksize=1500).npartitions > 4

    status, stderr = batch_with_the_tool(path, tmp_path / "tool")
    assert status == 1 and "tessera: 4 of 300 lines failed" in stderr
    made_by_tool = sorted(os.listdir(tmp_path / "tool"))
    assert sorted(os.listdir(tmp_path / "dask")) == made_by_tool
    assert len(made_by_tool) == count - 4 and "100.png" not in made_by_tool and "251.png" not in made_by_tool
    for name in made_by_tool:
        assert (tmp_path / "dask" / name).read_bytes() == (tmp_path / "tool" / name).read_bytes(), name

    assert (report.lines, report.made) == (count, count - 4)
    assert [line for line, _ in report.failures] == [100, 131, 132, 251]
    # Each failure told as the tool tells it.
    for line, message in report.failures:
        assert f"tessera: line {line}: {message}\n" in stderr
    with pytest.raises(tessera.EncodeError) as error:
        tessera.QRCode(TOO_LONG)
    assert report.failures[0][1] == str(error.value)
    assert report.failures[1][1] == "the text is not valid UTF-8 (byte offset 3)"


def test_a_bag_numbers_its_lines_in_order(client, tmp_path):
    texts = [f"item {n}" for n in range(40)]
    texts[13] = TOO_LONG
    report = tessera.dask.make_pictures(dask.bag.from_sequence(texts, npartitions=5), tmp_path, kind="svg",
                                        size=120, client=client)
    assert report.failures and [line for line, _ in report.failures] == [14]
    assert sorted(os.listdir(tmp_path), key=lambda name: int(name.split(".")[0])) == \
        [f"{n}.svg" for n in range(1, 41) if n != 14]
    for n in (1, 40):
        assert (tmp_path / f"{n}.svg").read_text() == tessera.QRCode(texts[n - 1]).svg(size=120)


def test_wrong_settings_fail_once_before_any_work(client, tmp_path):
    cases = [({"kind": "gif"}, ValueError), ({"size": 0}, tessera.SettingError),
             ({"quiet_zone": 101}, tessera.SettingError), ({"encoding": "ebcdic"}, tessera.SettingError)]
    for settings, error in cases:
        with pytest.raises(error):
            tessera.dask.make_pictures(dask.bag.from_sequence(["A"]), tmp_path / "never", client=client, **settings)
    assert not (tmp_path / "never").exists()


def test_the_command_reports_as_the_tool_does(client, texts, tmp_path):
    path, _ = texts
    address = client.scheduler.address
    run = subprocess.run([sys.executable, "-m", "tessera.dask", str(path), str(tmp_path), "--scheduler", address, "-t", "bmp"],
                         capture_output=True, text=True, timeout=120, env=os.environ)
    assert run.returncode == 1
    lines = run.stderr.splitlines()
    assert [line.split(":")[1] for line in lines[:-1]] == [" line 100", " line 131", " line 132", " line 251"]
    assert lines[-1] == "tessera: 4 of 300 lines failed"
    assert len(os.listdir(tmp_path)) == 296 and (tmp_path / "1.bmp").read_bytes()[:2] == b"BM"
