"""Decode rates of tessera and zbar on the distortion set, by kind: the
table the reader's rate test checks and bench/decoder/decoder_rates.py prints."""

from dataclasses import dataclass

from distortions import CASES, KINDS
from readers import outcome, tessera_texts, zbar_texts


@dataclass
class Rate:
    kind: str
    cases: int = 0
    tessera: int = 0
    zbar: int = 0
    tessera_wrong: int = 0
    zbar_wrong: int = 0


def measure(cases=CASES):
    """A Rate for each kind, in the order of KINDS; a case counts as read
    when every one of its texts was found and nothing else."""
    rates = {kind: Rate(kind) for kind in KINDS}
    for case in cases:
        pixels = case.make()
        rate = rates[case.kind]
        rate.cases += 1
        ours, theirs = outcome(case, tessera_texts(pixels)), outcome(case, zbar_texts(pixels))
        rate.tessera += ours == "read"
        rate.zbar += theirs == "read"
        rate.tessera_wrong += ours == "wrong"
        rate.zbar_wrong += theirs == "wrong"
    return [rates[kind] for kind in KINDS if rates[kind].cases]


def table(rates):
    """The rates as a text table, one line per kind and a total."""
    lines = [f"{'kind':<15}{'cases':>6}{'tessera':>9}{'zbar':>6}"]
    for r in rates:
        lines.append(f"{r.kind:<15}{r.cases:>6}{r.tessera:>9}{r.zbar:>6}")
    lines.append(f"{'all':<15}{sum(r.cases for r in rates):>6}{sum(r.tessera for r in rates):>9}"
                 f"{sum(r.zbar for r in rates):>6}")
    wrong = [f"{r.kind}: tessera {r.tessera_wrong}, zbar {r.zbar_wrong}" for r in rates
             if r.tessera_wrong or r.zbar_wrong]
    lines.append("wrong texts: " + ("; ".join(wrong) if wrong else "none"))
    return "\n".join(lines) + "\n"
