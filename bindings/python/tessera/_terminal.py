"""The symbol as text for a terminal, in the two forms segno's users know.

ANSI: two spaces per module, light modules in reverse video (the terminal's
foreground colour) and dark ones on its default background, one escape
sequence per run of modules, reset at the end of each run: it reads on a
dark terminal. Compact: one character per module and two rows per line,
drawn with the block elements U+2588, U+2580 and U+2584 in the foreground
colour for light modules; a last row without a partner is paired with a
dark one.
"""

_LIGHT = "\x1b[7m"
_DARK = "\x1b[49m"
_RESET = "\x1b[0m"
# (top dark, bottom dark) -> character
_BLOCKS = {(False, False): "\u2588", (False, True): "\u2580", (True, False): "\u2584", (True, True): " "}


def framed_rows(cells, rows, columns, quiet_zone, border):
    """The rows of the symbol (True for dark) with border light modules around
    it instead of the quiet zone of the grid."""
    side = columns - 2 * quiet_zone
    light = [False] * (side + 2 * border)
    framed = [light] * border
    for r in range(quiet_zone, quiet_zone + side):
        row = cells[r * columns + quiet_zone:r * columns + quiet_zone + side]
        framed.append([False] * border + [cell != 0 for cell in row] + [False] * border)
    return framed + [light] * border


def ansi(rows):
    lines = []
    for row in rows:
        parts = []
        start = 0
        for i in range(1, len(row) + 1):
            if i == len(row) or row[i] != row[start]:
                parts.append((_DARK if row[start] else _LIGHT) + "  " * (i - start) + _RESET)
                start = i
        lines.append("".join(parts) + "\n")
    return "".join(lines)


def compact(rows):
    lines = []
    for top in range(0, len(rows), 2):
        upper = rows[top]
        lower = rows[top + 1] if top + 1 < len(rows) else [True] * len(upper)
        lines.append("".join(_BLOCKS[pair] for pair in zip(upper, lower)) + "\n")
    return "".join(lines)
