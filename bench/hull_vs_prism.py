#!/usr/bin/env python3
"""Times the full default analysis of one dataset with its convex hull as the
sample region (sampleShape 0) against the fitted prism (sampleShape 1).

    python3 bench/hull_vs_prism.py --korvale BUILD/korvale [--dataset FILE]
                                   [--repeats 3] [--envelopes 100]

Each shape is analysed with `korvale run` on one thread (--jobs 1) and on
every core (the default), --repeats times. It prints the times and the two
hull/prism ratios of the medians and of the fastest runs, which are the
figures to compare between builds: both shapes run on the same machine in the
same minute, so the machine's speed largely cancels out. On a shared machine
the all-core figures depend on the other load (printed too); the fastest runs
come nearest to an idle machine. With --check it also runs the
hull once with --reference-algorithms (slow: minutes) and compares the
results files byte for byte. The dataset defaults to examples/basalt_hull.Int;
the settings store is a fresh one in a temporary folder. Standard library only.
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


def analyse(korvale, dataset, folder, env, shape, jobs, envelopes, reference=False):
    """Wall seconds of one analysis, and the results file's bytes."""
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, os.path.basename(dataset))
    shutil.copyfile(dataset, path)
    cmd = [korvale, "run", "--quiet", "--set", "sampleShape=%d" % shape,
           "--set", "numEnvelopeRuns=%d" % envelopes]
    if jobs:
        cmd += ["--jobs", str(jobs)]
    if reference:
        cmd.append("--reference-algorithms")
    start = time.monotonic()
    done = subprocess.run(cmd + [path], env=env, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE)
    seconds = time.monotonic() - start
    if done.returncode != 0:
        sys.exit("korvale failed: %s" % done.stderr.decode(errors="replace"))
    with open(os.path.splitext(path)[0] + ".Korvale", "rb") as f:
        return seconds, f.read()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--korvale", required=True)
    parser.add_argument("--dataset",
                        default=os.path.join(HERE, "..", "examples", "basalt_hull.Int"))
    parser.add_argument("--repeats", type=int, default=3)
    parser.add_argument("--envelopes", type=int, default=100)
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as tmp:
        env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(tmp, "config"))
        times = {}
        best = {}
        reports = {}
        print("load average at start: %.1f %.1f %.1f" % os.getloadavg())
        for jobs, label in ((1, "one thread"), (0, "all cores")):
            for shape, name in ((1, "prism"), (0, "hull")):
                runs = []
                for r in range(args.repeats):
                    folder = os.path.join(tmp, "%s-%d-%d" % (name, jobs, r))
                    seconds, report = analyse(args.korvale, args.dataset, folder, env, shape,
                                              jobs, args.envelopes)
                    runs.append(seconds)
                    reports.setdefault(name, report)
                    if report != reports[name]:
                        sys.exit("%s: the results differ between runs" % name)
                times[(name, label)] = statistics.median(runs)
                best[(name, label)] = min(runs)
                print("%-6s %-11s %8.2f s  (runs: %s)" % (
                    name, label, times[(name, label)], ", ".join("%.2f" % t for t in runs)))
        print("load average at end:   %.1f %.1f %.1f" % os.getloadavg())
        for label in ("one thread", "all cores"):
            print("hull / prism, %-11s %6.2f (medians), %6.2f (fastest runs)" % (
                label + ":", times[("hull", label)] / times[("prism", label)],
                best[("hull", label)] / best[("prism", label)]))
        if args.check:
            seconds, report = analyse(args.korvale, args.dataset, os.path.join(tmp, "ref"), env,
                                      0, 1, args.envelopes, reference=True)
            same = report == reports["hull"]
            print("hull with --reference-algorithms: %.2f s, results %s" % (
                seconds, "identical" if same else "DIFFERENT"))
            if not same:
                sys.exit(1)


if __name__ == "__main__":
    main()
