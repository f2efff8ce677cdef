"""A batch of texts made into pictures on a Dask cluster, one picture per line,
with the guarantees of ``tessera --batch``:

- line N (counted from 1 over the whole source) becomes ``FOLDER/N.png`` (or
  ``.bmp``, ``.svg``, ``.eps``); a line ends at "\\n", and one "\\r" before it
  is not part of the text; the last line needs no "\\n";
- a line that fails is reported with its number and message and leaves no
  file; every other line is still made;
- each picture is saved whole or not at all (the library's atomic save).

    from dask.distributed import Client
    import tessera.dask
    client = Client("tcp://scheduler:8786")          # or LocalCluster(), dask-ssh, ...
    report = tessera.dask.make_pictures("texts.txt", "/shared/pictures", client=client)
    for line, message in report.failures: ...

The source is a text file that every worker can read (read by partitions of
``blocksize`` bytes, UTF-8; a line that is not UTF-8 fails as the tool fails
it) or a ``dask.bag.Bag`` of texts in line order; the folder must be one that every
worker writes to, such as a shared file system. As a command:

    python3 -m tessera.dask texts.txt pictures/ [--scheduler ADDRESS] [-t png] [-s 200] ...
"""

import argparse
import os
import sys
from dataclasses import dataclass, field

import dask
import dask.bag

import tessera

__all__ = ["Report", "make_pictures"]

_EXTENSIONS = ("png", "bmp", "svg", "eps")


@dataclass
class Report:
    """What a batch made: the number of lines, of pictures made, and the failed
    lines as (line number, message), in line order."""

    lines: int = 0
    made: int = 0
    failures: list = field(default_factory=list)


def _text(line):
    # As the tool reads a line: without its "\n" and one "\r" before it.
    if line.endswith("\n"):
        line = line[:-1]
    if line.endswith("\r"):
        line = line[:-1]
    return line


def _utf8_failure(text):
    """The tool's message for a line of a file that is not UTF-8, or None. The
    file is decoded with surrogateescape, so its bytes come back exactly."""
    try:
        text.encode("utf-8", "surrogateescape").decode("utf-8")
    except UnicodeDecodeError as error:
        return f"the text is not valid UTF-8 (byte offset {error.start})"
    return None


def _make_partition(lines, first, folder, kind, settings, from_file):
    """Makes lines[i] into folder/(first + i).kind; returns (made, failures)."""
    made, failures = 0, []
    for number, line in enumerate(lines, start=first):
        try:
            text = _text(line)
            failure = _utf8_failure(text) if from_file else None
            if failure:
                failures.append((number, failure))
                continue
            code = tessera.QRCode(text, encoding=settings["encoding"], quiet_zone=settings["quiet_zone"])
            code.save(os.path.join(folder, f"{number}.{kind}"), kind=kind, size=settings["size"],
                      color=settings["color"], background=settings["background"])
            made += 1
        except MemoryError:
            failures.append((number, "not enough memory"))
        except Exception as error:  # one line fails, the partition goes on
            failures.append((number, str(error)))
    return made, failures


def _lines_of(source, blocksize):
    if isinstance(source, dask.bag.Bag):
        return source
    # linedelimiter: lines end at "\n" only, as the tool reads them (by default
    # a lone "\r" would end a line too); surrogateescape: a byte that is not
    # UTF-8 fails its line only, not the whole partition.
    return dask.bag.read_text(os.fspath(source), blocksize=blocksize, encoding="utf-8",
                              errors="surrogateescape", linedelimiter="\n")


def make_pictures(source, folder, *, kind="png", size=200, color=0x000000, background=0xFFFFFF,
                  encoding="auto", quiet_zone=4, blocksize="16MiB", client=None):
    """Makes every line of source into a picture in folder (created when
    missing) on the Dask scheduler of client (the current one when None) and
    returns a Report. kind is png, bmp, svg or eps; the other settings are
    those of tessera.QRCode and QRCode.save."""
    kind = kind.lower()
    if kind not in _EXTENSIONS:
        raise ValueError(f"kind must be one of {', '.join(_EXTENSIONS)}, not {kind!r}")
    settings = {"size": size, "color": color, "background": background, "encoding": encoding,
                "quiet_zone": quiet_zone}
    # A wrong setting fails here once, not on every line of the cluster.
    tessera.QRCode("", encoding=encoding, quiet_zone=quiet_zone).png(size=size, color=color, background=background)
    os.makedirs(folder, exist_ok=True)
    folder = os.path.abspath(folder)

    partitions = _lines_of(source, blocksize).to_delayed()
    compute = client.compute if client is not None else None
    # Line numbers run over the whole source: each partition starts after the
    # lines of the ones before it.
    counts = _gather(compute, [dask.delayed(len)(part) for part in partitions])
    firsts, total = [], 1
    for count in counts:
        firsts.append(total)
        total += count
    from_file = not isinstance(source, dask.bag.Bag)
    jobs = [dask.delayed(_make_partition)(part, first, folder, kind, settings, from_file)
            for part, first in zip(partitions, firsts)]
    report = Report(lines=total - 1)
    for made, failures in _gather(compute, jobs):
        report.made += made
        report.failures.extend(failures)  # in line order: the partitions come back in order
    return report


def _gather(compute, tasks):
    if compute is None:
        return dask.compute(*tasks)
    return [future.result() for future in compute(tasks)]


def main(argv=None):
    parser = argparse.ArgumentParser(prog="python3 -m tessera.dask",
                                     description="One picture per line of TEXTS into FOLDER, on a Dask cluster.")
    parser.add_argument("texts")
    parser.add_argument("folder")
    parser.add_argument("--scheduler", help="the scheduler's address (default: a local cluster)")
    parser.add_argument("-t", "--type", default="png", choices=_EXTENSIONS)
    parser.add_argument("-s", "--size", type=int, default=200)
    parser.add_argument("-q", "--quiet-zone", type=int, default=4)
    parser.add_argument("-e", "--encoding", default="auto")
    parser.add_argument("--blocksize", default="16MiB")
    options = parser.parse_args(argv)

    from dask.distributed import Client, LocalCluster

    with (Client(options.scheduler) if options.scheduler else Client(LocalCluster())) as client:
        try:
            report = make_pictures(options.texts, options.folder, kind=options.type, size=options.size,
                                   quiet_zone=options.quiet_zone, encoding=options.encoding,
                                   blocksize=options.blocksize, client=client)
        except (tessera.Error, ValueError, OSError) as error:
            print(f"tessera: {error}", file=sys.stderr)
            return 1
    for number, message in report.failures:
        print(f"tessera: line {number}: {message}", file=sys.stderr)
    if report.failures:
        print(f"tessera: {len(report.failures)} of {report.lines} lines failed", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
