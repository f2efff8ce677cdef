"""tessera.read against zbar (a black box) on the same distorted pictures:
for every kind of distortion tessera reads at least as many cases as zbar,
and never a wrong text. The table goes to stdout and, when
TESSERA_DECODER_RATES names a file, into it."""

import os

from decoder_rates import measure, table


def test_tessera_reads_at_least_what_zbar_reads_for_every_kind():
    rates = measure()
    text = table(rates)
    print(text)
    destination = os.environ.get("TESSERA_DECODER_RATES")
    if destination:
        with open(destination, "w", encoding="utf-8") as file:
            file.write(text)
    behind = [r.kind for r in rates if r.tessera < r.zbar]
    assert not behind, text
    assert all(r.tessera_wrong == 0 for r in rates), text
