"""Decode rates of tessera.read and zbar, side by side, on the distortion set
of the reader's tests (tests/python/distortions.py): one line per kind with
its number of cases and how many each reader got exactly right.
    PYTHONPATH=build/bench/bindings/python python3 bench/decoder/decoder_rates.py [--out FILE]"""

import argparse
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tests" / "python"))

from decoder_rates import measure, table  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", help="also write the table to this file")
    arguments = parser.parse_args()
    text = table(measure())
    sys.stdout.write(text)
    if arguments.out:
        pathlib.Path(arguments.out).write_text(text, encoding="utf-8")


if __name__ == "__main__":
    main()
