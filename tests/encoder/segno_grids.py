# Grids of segno, a black-box reference: one case per input line as JSON
# {"text", "error", "version", "mask", "mode"}; one output line per case,
# the rows of the symbol without quiet zone as 0 and 1, joined by "/".
import json
import sys

import segno

for line in sys.stdin:
    case = json.loads(line)
    qr = segno.make(case["text"], error=case["error"], version=case["version"], mask=case["mask"],
                    mode=case["mode"], boost_error=False, micro=False)
    print("/".join("".join("1" if m else "0" for m in row) for row in qr.matrix))
