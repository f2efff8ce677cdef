"""Threads: libtessera runs without the GIL, and pictures made on eight
threads at once are the ones made on one."""

import sys
import threading
import time

import pytest
import tessera
from conftest import pixels

THREADS = 8
ROUNDS = 20


def texts(thread):
    return [f"https://example.com/{thread}/{i}?{'q' * (i * 7 % 90)}" for i in range(ROUNDS)]


def run_together(work):
    """Runs work(thread) on THREADS threads released at the same moment; returns their results."""
    start = threading.Barrier(THREADS)
    results, failures = [None] * THREADS, []

    def body(thread):
        try:
            start.wait()
            results[thread] = work(thread)
        except BaseException as failure:  # reported below, not lost in the thread
            failures.append(failure)

    workers = [threading.Thread(target=body, args=(t,)) for t in range(THREADS)]
    for worker in workers:
        worker.start()
    for worker in workers:
        worker.join()
    assert not failures, failures
    return results


def make(text):
    code = tessera.QRCode(text, quiet_zone=2)
    return bytes(code), code.png(size=150, color=0x800000), code.bmp(size=99)


def test_eight_threads_make_the_pictures_of_one():
    expected = [[make(text) for text in texts(t)] for t in range(THREADS)]
    made = run_together(lambda t: [make(text) for text in texts(t)])
    assert made == expected
    grid, png, bmp = made[3][5]
    assert pixels(png)[0][0] == (255, 255, 255) and len(bmp) == 54 + 99 * 300


def test_one_object_serves_eight_threads_at_once(tmp_path):
    code = tessera.QRCode("shared by all threads")
    png, bmp = code.png(size=120), code.bmp(size=120)

    def work(thread):
        target = tmp_path / f"{thread}.bmp"
        made = [(code.png(size=120), code.matrix) for _ in range(ROUNDS)]
        code.save(target, size=120)
        return made, target.read_bytes()

    for made, saved in run_together(work):
        assert all(picture == png and matrix == code.matrix for picture, matrix in made)
        assert saved == bmp


def ran_inside(call, seconds=30):
    """Whether another Python thread ran while call() was inside libtessera.

    With a switch interval far longer than the test, a thread that waits for
    the GIL gets it only when the running one lets it go of its own accord,
    so the watcher below can only run inside a call that releases the GIL.
    The calls go on until the watcher has run: on a loaded machine the system
    may take a while to wake it."""
    gate = threading.Lock()
    gate.acquire()
    state = {"inside": False, "seen": None}

    def watcher():
        with gate:
            state["seen"] = state["inside"]

    interval = sys.getswitchinterval()
    sys.setswitchinterval(1000)
    thread = threading.Thread(target=watcher)
    try:
        thread.start()  # it now waits on the gate, without the GIL
        gate.release()  # ... and then for the GIL
        state["inside"] = True
        deadline = time.monotonic() + seconds
        while state["seen"] is None and time.monotonic() < deadline:
            call()
        state["inside"] = False
    finally:
        thread.join()
        sys.setswitchinterval(interval)
    return state["seen"]


@pytest.mark.parametrize("what", ["grid", "png", "bmp", "file"])
def test_the_gil_is_released_while_libtessera_works(tmp_path, what):
    code = tessera.QRCode("x" * 1000)
    calls = {
        "grid": lambda: tessera.QRCode("x" * 2000),
        "png": lambda: code.png(size=1500),
        "bmp": lambda: code.bmp(size=1500),
        "file": lambda: code.save(tmp_path / "x.png", size=1500),
    }
    assert ran_inside(calls[what]) is True


def test_threads_that_ask_a_new_object_of_its_symbol_at_once_get_one_answer():
    # The level, mask and mode are asked of libtessera on first use, once.
    codes = [tessera.QRCode(text, error="Q", optimize=True) for text in texts(0)]
    expected = [(c.designator, c.mask, c.mode) for c in (tessera.QRCode(t, error="Q", optimize=True)
                                                          for t in texts(0))]
    made = run_together(lambda t: [(c.designator, c.mask, c.mode) for c in codes])
    assert made == [expected] * THREADS
