"""Micro QR in the Python package against segno (a black box), in one run.

    PYTHONPATH=BUILD/bindings/python python3 bench/python/bench_micro.py [--samples N]

micro_matrix  text to module grid: tessera.QRCode(text, micro=True).matrix
              against segno.make_micro(text, error="L", boost_error=False).matrix,
              the same version (checked). Printed as bench_python.py prints:
    NAME tessera=T peer=P ratio=R
"""

import sys

import segno
import tessera
from bench_python import compare_interleaved, parse_arguments, print_case

CASES = [
    ("numeric_5_m1", "12345", 1),
    ("alphanumeric_6_m2", "AB-123", 2),
    ("bytes_9_m3", "micro qr!", 3),
    ("numeric_35_m4", "12345678901234567890123456789012345", 4),
]


def main():
    args = parse_arguments(__doc__)
    for name, text, version in CASES:
        ours = tessera.QRCode(text, micro=True)
        theirs = segno.make_micro(text, error="L" if version > 1 else None, boost_error=False)
        if (ours.micro, ours.version, theirs.designator[:2]) != (True, version, f"M{version}"):
            sys.exit(f"bench_micro: {name}: versions differ: M{ours.version} against {theirs.designator}")
        error = "L" if version > 1 else None
        print_case(f"python_micro_matrix_{name}_segno", compare_interleaved(
            lambda: tessera.QRCode(text, micro=True).matrix,
            lambda: segno.make_micro(text, error=error, boost_error=False).matrix, args.samples, args.batch_us))


if __name__ == "__main__":
    main()
