"""tessera.dask on a local Dask cluster against `tessera --batch` on the same
machine, in one run: the same N texts made into N PNG files, each side with
the same number of workers (Dask worker processes of one thread each; the
tool's -j), interleaved runs into fresh folders.

    PYTHONPATH=BUILD/bindings/python python3 bench/python/bench_dask.py --tool BUILD/tools/tessera [--texts N] [--workers W]

One line, as the other benchmarks print them: medians in microseconds per
picture, ratio = the peer's over ours (peer: tessera --batch):
    dask_batch_png_N_wW tessera=T peer=P ratio=R
and the pictures per second of both on the next line.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from dask.distributed import Client, LocalCluster

import tessera.dask


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tool", required=True)
    parser.add_argument("--texts", type=int, default=20000)
    parser.add_argument("--workers", type=int, default=min(os.cpu_count() or 1, 8))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--folder", default=tempfile.gettempdir())
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="tessera-bench-dask-", dir=args.folder)
    try:
        texts = os.path.join(work, "texts.txt")
        with open(texts, "w", encoding="utf-8") as out:
            out.writelines(f"https://example.com/item/{n:08d}\n" for n in range(args.texts))
        # Enough partitions for every worker several times over.
        blocksize = max(4096, os.path.getsize(texts) // (args.workers * 4))
        ours, peer = [], []
        with LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True,
                          dashboard_address=None) as cluster, Client(cluster) as client:
            for run in range(args.runs):
                folder = os.path.join(work, f"dask-{run}")
                start = time.perf_counter()
                report = tessera.dask.make_pictures(texts, folder, blocksize=blocksize, client=client)
                ours.append((time.perf_counter() - start) * 1e6 / args.texts)
                if report.made != args.texts:
                    sys.exit(f"bench_dask: made {report.made} of {args.texts}: {report.failures[:3]}")
                shutil.rmtree(folder)

                folder = os.path.join(work, f"tool-{run}")
                start = time.perf_counter()
                subprocess.run([args.tool, "--batch", texts, "-o", folder, "-j", str(args.workers)], check=True)
                peer.append((time.perf_counter() - start) * 1e6 / args.texts)
                if len(os.listdir(folder)) != args.texts:
                    sys.exit("bench_dask: tessera --batch made a different number of pictures")
                shutil.rmtree(folder)
        t, p = statistics.median(ours), statistics.median(peer)
        print(f"dask_batch_png_{args.texts}_w{args.workers} tessera={t:.2f} peer={p:.2f} ratio={p / t:.2f}")
        print(f"  pictures per second: tessera.dask {1e6 / t:.0f}, tessera --batch {1e6 / p:.0f}", flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
