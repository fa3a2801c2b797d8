#!/usr/bin/env python3
"""Times two builds of korvale against each other on the same datasets.

    python3 bench/compare_builds.py --baseline OLD/korvale --korvale NEW/korvale
                                    [--jobs 1,0] [--repeats 5] DATASET...

Every dataset is analysed with the full default analysis (`korvale run`) by
both programs in turn, --repeats times each, for every --jobs value (0 = all
cores, the default of `korvale run`). Alternating the two programs run by run
makes the machine's load fall on both alike, so the ratio new/old of the
medians is the figure to compare (below 1 means faster); the CPU seconds and
the peak resident memory are printed too. Every file the two runs write
beside the dataset (results, size distributions, .GFJ, hull export, ...) is
compared byte for byte (with each run's own identifier and start time
masked: they differ from run to run by design), and a difference ends the
script with status 1.
Extra options for `korvale run` (for example --distance-functions) go after
`--`. The settings store is a fresh one in a temporary folder. Standard
library only.
"""

import argparse
import os
import re
import shutil
import statistics
import sys
import tempfile

import scaling  # its run(): one command timed, beside this script


def run(cmd, env):
    """Wall seconds, CPU seconds and peak resident memory (MiB) of one command."""
    seconds, peak, cpu = scaling.run(cmd, env)
    return seconds, cpu, peak


# A run's identifier and start time, in the side files' headers and the run log.
RUN_STAMP = re.compile(
    rb"(# Run:\t|# Started:\t|Run identifier: )[0-9]{8}T[0-9]{6}Z-[0-9a-f]{8}"
    rb"|(# Started:\t|\(started )[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z")


def masked(data):
    """The bytes with the run's identifier and start time blanked out."""
    return RUN_STAMP.sub(lambda m: (m.group(1) or m.group(2) or b"") + b"<stamp>", data)


def analyse(korvale, dataset, folder, extra, env):
    """One analysis of a copy of the dataset in a folder of its own; the
    times and the bytes of every file it wrote."""
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    copy = os.path.join(folder, os.path.basename(dataset))
    shutil.copyfile(dataset, copy)
    figures = run([korvale, "run", "--quiet"] + extra + [copy], env)
    written = {}
    for name in sorted(os.listdir(folder)):
        if name != os.path.basename(dataset):
            with open(os.path.join(folder, name), "rb") as f:
                written[name] = masked(f.read())
    return figures, written


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--baseline", required=True, help="the korvale program to compare against")
    parser.add_argument("--korvale", required=True, help="the korvale program being measured")
    parser.add_argument("--jobs", default="1,0", help="comma-separated --jobs values (0 = all cores)")
    parser.add_argument("--repeats", type=int, default=5)
    parser.add_argument("datasets", nargs="+", help="Integrate files (then -- and extra run options)")
    # Everything after the first -- goes to `korvale run` as it stands.
    argv = sys.argv[1:]
    cut = argv.index("--") if "--" in argv else len(argv)
    args = parser.parse_args(argv[:cut])
    extra = argv[cut + 1:]
    programs = {"old": os.path.abspath(args.baseline), "new": os.path.abspath(args.korvale)}

    work = tempfile.mkdtemp(prefix="korvale-compare-")
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"), HOME=work)
    differ = False
    print("%-28s %5s %9s %9s %7s %9s %9s %9s %9s" % (
        "dataset", "jobs", "old s", "new s", "new/old", "old cpu", "new cpu", "old MiB", "new MiB"))
    try:
        for dataset in args.datasets:
            for jobs in [j.strip() for j in args.jobs.split(",")]:
                options = extra + (["--jobs", jobs] if jobs != "0" else [])
                figures = {"old": [], "new": []}
                outputs = {}
                for _ in range(args.repeats):
                    for name, program in programs.items():
                        f, written = analyse(program, dataset, os.path.join(work, name), options, env)
                        figures[name].append(f)
                        outputs[name] = written
                if outputs["old"] != outputs["new"]:
                    differ = True
                    names = sorted(set(outputs["old"]) | set(outputs["new"]))
                    bad = [n for n in names if outputs["old"].get(n) != outputs["new"].get(n)]
                    print("DIFFERENT OUTPUT (%s, jobs %s): %s" % (dataset, jobs, ", ".join(bad)))
                wall = {n: statistics.median(f[0] for f in figures[n]) for n in figures}
                cpu = {n: statistics.median(f[1] for f in figures[n]) for n in figures}
                peak = {n: max(f[2] for f in figures[n]) for n in figures}
                print("%-28s %5s %9.3f %9.3f %7.3f %9.2f %9.2f %9.1f %9.1f" % (
                    os.path.basename(dataset)[-28:], jobs, wall["old"], wall["new"],
                    wall["new"] / wall["old"], cpu["old"], cpu["new"], peak["old"], peak["new"]))
                sys.stdout.flush()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("outputs: " + ("DIFFERENT" if differ else "byte-identical"))
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
