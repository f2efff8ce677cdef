"""tessera.read on pictures of its own symbols, distorted as cameras and
scanners distort them (tests/python/distortions.py): every case a reader
must manage gives exactly its texts, and no case, however hard, gives a text
the picture does not hold."""

import pytest

from distortions import CASES
from readers import outcome, tessera_texts


@pytest.mark.parametrize("case", CASES, ids=[f"{case.kind}-{case.name}" for case in CASES])
def test_each_distortion_reads_back_exactly_or_not_at_all(case):
    texts = tessera_texts(case.make())
    result = outcome(case, texts)
    if case.must:
        assert result == "read", texts
    else:
        assert result != "wrong", texts
