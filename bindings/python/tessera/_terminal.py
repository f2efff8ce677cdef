"""The symbol as text for a terminal, in the two forms segno's users know.

ANSI: two spaces per module, light modules in reverse video (the terminal's
foreground colour) and dark ones on its default background, one escape
sequence per run of modules, reset at the end of each run: it reads on a
dark terminal. Compact: one character per module and two rows per line,
drawn with the block elements U+2588, U+2580 and U+2584 in the foreground
colour for light modules; a last row without a partner is paired with a
dark one.
"""

import operator
import re

_LIGHT = "\x1b[7m"
_DARK = "\x1b[49m"
_RESET = "\x1b[0m"
_RUNS = re.compile(rb"\x00+|\x01+")
# top * 2 + bottom (1 for dark) -> character
_BLOCKS = {0: "\u2588", 1: "\u2580", 2: "\u2584", 3: " "}
_DOUBLE = bytes.maketrans(b"\x01", b"\x02")


def framed_rows(cells, rows, columns, quiet_zone, border):
    """The rows of the symbol as bytes (1 for dark) with border light modules
    around it instead of the quiet zone of the grid."""
    side = columns - 2 * quiet_zone
    frame = bytes(border)
    light = bytes(side + 2 * border)
    framed = [light] * border
    for r in range(quiet_zone, quiet_zone + side):
        start = r * columns + quiet_zone
        framed.append(frame + cells[start:start + side] + frame)
    return framed + [light] * border


def ansi(rows):
    lines = []
    for row in rows:
        runs = ((_DARK if run.group()[0] else _LIGHT) + "  " * len(run.group()) + _RESET
                for run in _RUNS.finditer(row))
        lines.append("".join(runs) + "\n")
    return "".join(lines)


def compact(rows):
    lines = []
    for top in range(0, len(rows), 2):
        upper = rows[top].translate(_DOUBLE)
        lower = rows[top + 1] if top + 1 < len(rows) else b"\x01" * len(upper)
        lines.append(bytes(map(operator.add, upper, lower)).decode("latin-1").translate(_BLOCKS) + "\n")
    return "".join(lines)
