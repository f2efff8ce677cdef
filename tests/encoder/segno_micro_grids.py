# Micro QR grids of segno, a black-box reference: one case per input line as
# JSON {"text", "version", "error", "mask", "mode"} ("error" null for M1,
# "mask" null for segno's own choice); one output line per case, the mask
# segno used, a space, then the rows without quiet zone as 0 and 1 joined by "/".
import json
import sys

import segno

for line in sys.stdin:
    case = json.loads(line)
    qr = segno.make_micro(case["text"], version=case["version"], error=case["error"], mask=case["mask"],
                          mode=case["mode"], boost_error=False)
    rows = "/".join("".join("1" if m else "0" for m in row) for row in qr.matrix)
    print(qr.mask, rows)
