"""Saves to file objects that take less than they are given: non-blocking
pipes, writers that report nothing or nonsense. The whole picture arrives or
SaveError says why; no save hangs or returns with part of the picture."""

import io
import os
import threading
import time

import pytest
import tessera

CODE = tessera.QRCode("https://example.com/a/long/enough/address?to=fill&a=version")
PICTURE = CODE.bmp(size=1000)  # 3 MB: many times a pipe's buffer


class Pipe:
    """A pipe whose writing end is non-blocking; each end closed once."""

    def __init__(self):
        self.read, self.write = os.pipe()
        os.set_blocking(self.write, False)
        self.open = {self.read, self.write}

    def close(self, descriptor):
        if descriptor in self.open:
            self.open.discard(descriptor)
            os.close(descriptor)

    def writer(self, buffering=0):
        return open(self.write, "wb", buffering=buffering, closefd=False)


@pytest.fixture
def pipe():
    made = Pipe()
    yield made
    for descriptor in list(made.open):
        made.close(descriptor)


class SlowReader(threading.Thread):
    """Drains a pipe in small pieces with pauses, so that its writer blocks;
    with stop_after it closes its end once it has that many bytes."""

    def __init__(self, pipe, stop_after=None):
        super().__init__(daemon=True)
        self.pipe, self.stop_after, self.data = pipe, stop_after, bytearray()

    def run(self):
        while self.stop_after is None or len(self.data) < self.stop_after:
            piece = os.read(self.pipe.read, 4096)
            if not piece:
                break
            self.data += piece
            if len(self.data) % (16 * 4096) == 0:
                time.sleep(0.001)
        if self.stop_after is not None:
            self.pipe.close(self.pipe.read)


@pytest.mark.parametrize("buffering", [0, -1], ids=["raw", "buffered"])
def test_a_non_blocking_pipe_with_a_slow_reader_gets_the_whole_picture(pipe, buffering):
    reader = SlowReader(pipe)
    reader.start()
    file = pipe.writer(buffering)
    CODE.save(file, kind="bmp", size=1000)
    os.set_blocking(pipe.write, True)  # what a buffered file still holds goes out on close
    file.close()
    pipe.close(pipe.write)
    reader.join(timeout=60)
    assert not reader.is_alive()
    assert len(reader.data) == len(PICTURE) and reader.data == PICTURE


def test_a_pipe_that_nobody_reads_fails_after_the_wait_bound(pipe, monkeypatch):
    monkeypatch.setattr(tessera, "_WRITE_TIMEOUT", 0.1)
    with pytest.raises(tessera.SaveError,
                       match=rf"took no bytes for 0.1 s \([1-9][0-9]* of {len(PICTURE)} bytes written\)"):
        CODE.save(pipe.writer(), kind="bmp", size=1000)


def test_a_reader_that_goes_away_fails_the_save_with_the_systems_reason(pipe):
    reader = SlowReader(pipe, stop_after=256 * 1024)
    reader.start()
    with pytest.raises(tessera.SaveError, match="Broken pipe") as raised:
        CODE.save(pipe.writer(), kind="bmp", size=1000)
    assert isinstance(raised.value.__cause__, BrokenPipeError)
    reader.join(timeout=60)


class Reporting:
    """A writer whose write() returns a given answer; it gives up after a
    hundred calls, so that a save that keeps retrying fails instead of hanging."""

    def __init__(self, answer):
        self.answer, self.calls, self.data = answer, 0, bytearray()

    def write(self, chunk):
        self.calls += 1
        if self.calls > 100:
            raise OSError("write() called for ever")
        self.data += chunk
        return self.answer


class RawReporting(Reporting, io.RawIOBase):
    def writable(self):
        return True


@pytest.mark.parametrize("answer, message", [
    (0, r"write\(\) returned 0 for 3000054 bytes \(0 of 3000054 bytes written\)"),
    (-1, r"write\(\) returned -1 for"),
    (3000055, r"write\(\) returned 3000055 for 3000054 bytes"),
    ("3000054", r"write\(\) returned '3000054'"),
])
def test_a_write_that_reports_no_progress_or_nonsense_raises_save_error_at_once(answer, message):
    sink = Reporting(answer)
    with pytest.raises(tessera.SaveError, match=message):
        CODE.save(sink, kind="bmp", size=1000)
    assert sink.calls == 1


def test_none_means_would_block_for_a_raw_stream_and_everything_taken_for_other_writers():
    legacy = Reporting(None)  # the convention of writers that return nothing
    CODE.save(legacy, kind="bmp", size=1000)
    assert (legacy.calls, legacy.data) == (1, PICTURE)

    raw = RawReporting(None)  # would block, yet there is nothing to wait on
    with pytest.raises(tessera.SaveError, match=r"would block and has no descriptor to wait on \(0 of 3000054"):
        CODE.save(raw, kind="bmp", size=1000)
    assert raw.calls == 1
