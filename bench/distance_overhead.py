#!/usr/bin/env python3
"""Times what --distance-functions adds to a full analysis.

    python3 bench/distance_overhead.py --korvale BUILD/korvale [--crystals 20000]
                                       [--envelopes 100] [--repeats 3]

A dataset of --crystals crystals is made with bench/make_dataset.py and
analysed with `korvale run`, alternately without and with --distance-functions,
on every core (the default --jobs) and on one thread (--jobs 1). It prints the
median wall time of each and the ratio, and checks that the results file has
the same bytes with and without the option. The settings store is a fresh one
in a temporary folder. Standard library only.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--korvale", required=True, help="the korvale program (a Release build)")
    parser.add_argument("--crystals", type=int, default=20000)
    parser.add_argument("--envelopes", type=int, default=100)
    parser.add_argument("--repeats", type=int, default=3)
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="korvale-gfj-")
    try:
        env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"))
        dataset = os.path.join(work, "bench.Int")
        subprocess.run([sys.executable, os.path.join(HERE, "make_dataset.py"),
                        str(args.crystals), dataset], check=True)
        results = os.path.join(work, "bench.Korvale")
        for jobs in ("default", "1"):
            times = {False: [], True: []}
            reports = {}
            for _ in range(args.repeats):
                for option in (False, True):
                    cmd = [args.korvale, "run", "--quiet",
                           "--set", "numEnvelopeRuns=%d" % args.envelopes]
                    if jobs != "default":
                        cmd += ["--jobs", jobs]
                    if option:
                        cmd.append("--distance-functions")
                    start = time.monotonic()
                    subprocess.run(cmd + [dataset], env=env, check=True)
                    times[option].append(time.monotonic() - start)
                    with open(results, "rb") as f:
                        reports[option] = f.read()
            plain, with_gfj = statistics.median(times[False]), statistics.median(times[True])
            same = "same" if reports[False] == reports[True] else "DIFFERENT"
            print("jobs %-7s without %7.2f s  with %7.2f s  ratio %.3f  (+%.1f %%)  results file %s"
                  % (jobs, plain, with_gfj, with_gfj / plain, 100 * (with_gfj / plain - 1), same))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
