"""tessera.structured_append against segno's make_sequence (a black box), in one run.

    PYTHONPATH=BUILD/bindings/python python3 bench/python/bench_structured_append.py [--samples N]

Text to the module grids of every symbol of a structured append at level L:
[code.matrix for code in tessera.structured_append(text, count)] against
[symbol.matrix for symbol in segno.make_sequence(text, symbol_count=count,
error="L", boost_error=False)], the same count and versions (checked) first;
segno chooses its masks by its own ties. One line per case, medians per call in microseconds over interleaved
batches, ratio = segno's over ours:
    NAME tessera=T peer=P ratio=R
"""

import argparse
import os
import sys

import segno
import tessera

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench_python import LETTERS, compare_interleaved, print_case, random_text  # noqa: E402

CASES = [
    ("alphanumeric_40_in_2", "HELLO WORLD STRUCTURED APPEND TEST 123456", 2),
    ("bytes_300_in_4", random_text(LETTERS, 300, 3), 4),
    ("bytes_2000_in_16", random_text(LETTERS, 2000, 4), 16),
]


def ours(text, count):
    return [code.matrix for code in tessera.structured_append(text, count)]


def theirs(text, count):
    return [symbol.matrix for symbol in segno.make_sequence(text, symbol_count=count, error="L", boost_error=False)]


def inner(matrix, zone):
    return [tuple(bool(m) for m in row[zone : len(row) - zone]) for row in matrix[zone : len(matrix) - zone]]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--samples", type=int, default=21)
    parser.add_argument("--batch-us", type=float, default=2000)
    args = parser.parse_args()
    for name, text, count in CASES:
        mine = [inner(m, 4) for m in ours(text, count)]
        reference = [inner(m, 0) for m in theirs(text, count)]
        # segno chooses its own masks; the versions and counts must agree.
        if len(mine) != len(reference) or [len(m) for m in mine] != [len(m) for m in reference]:
            sys.exit(f"bench_structured_append: {name}: the sequences differ in count or version")
        print_case(f"python_structured_append_{name}_segno", compare_interleaved(
            lambda: ours(text, count), lambda: theirs(text, count), args.samples, args.batch_us))


if __name__ == "__main__":
    main()
