# Structured-append sequences of segno, a black-box reference: one case per
# input line as JSON {"text", "count", "version", "error", "mask", "mode"}
# (count 0: segno's fewest symbols of the version; otherwise the version is
# segno's own); one output line per case, its symbols separated by " ", each
# the rows without quiet zone as 0 and 1 joined by "/".
import json
import sys

import segno

for line in sys.stdin:
    case = json.loads(line)
    if case["count"]:
        symbols = segno.make_sequence(case["text"], symbol_count=case["count"], error=case["error"],
                                      mask=case["mask"], mode=case["mode"], boost_error=False)
    else:
        symbols = segno.make_sequence(case["text"], version=case["version"], error=case["error"],
                                      mask=case["mask"], mode=case["mode"], boost_error=False)
    print(" ".join("/".join("".join("1" if m else "0" for m in row) for row in qr.matrix) for qr in symbols))
