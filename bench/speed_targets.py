#!/usr/bin/env python3
"""Times the speed figures Korvale is held to, in one run.

    python3 bench/speed_targets.py --korvale BUILD/korvale [--baseline OLD/korvale]
                                   [--large 1000000] [--middle 100000] [--small 3000]
                                   [--envelopes 100] [--two-cores 0,1] [--repeats 3]

Every figure is the full default analysis (`korvale run`) with --envelopes
envelope simulations of a Poisson-like pattern made by bench/make_dataset.py
at --density crystals per cm^3 in a stated cube:

  one thread      --small crystals, --jobs 1 (the median of --repeats runs),
                  beside the peer: R spatstat computing K3est (translation
                  correction) and pcf3est with --envelopes-simulation envelopes
                  each (the peer is skipped, saying so, when Rscript or
                  spatstat is missing);
  all cores       --middle and --large crystals, their peak memory, and the
                  growth exponent log(t2/t1)/log(n2/n1) between them;
  two cores       --middle crystals under `taskset -c CORES` with --jobs 2.

With --baseline the same runs are made with that program too, each right
after the measured program's, so that the machine's load falls on both
alike; the ratios new/old are the figures to compare on a shared machine.
Every pair of runs is checked to write the same results file. For a run on
several threads the script also prints the busiest thread's processor time
(read from /proc while it runs) against the wall time and the other threads'
time: the analysis thread makes the simulations one after another, so when it
is the busiest and busy nearly all the wall time it sets the pace. The
settings store is a fresh one in a temporary folder. Standard library only.
"""

import argparse
import math
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

import scaling  # its run(): one command timed, beside this script

HERE = os.path.dirname(os.path.abspath(__file__))

# The peer's analysis: the same two estimates with their envelopes.
PEER_SCRIPT = r"""
suppressMessages(library(spatstat))
args <- commandArgs(trailingOnly = TRUE)
lines <- readLines(args[1])
bounds <- as.numeric(strsplit(sub("^Bounds:\t", "", grep("^Bounds:", lines, value = TRUE)), "\t")[[1]])
rows <- grep("^[0-9]+\t", lines, value = TRUE)
xyz <- do.call(rbind, lapply(strsplit(rows, "\t"), function(f) as.numeric(f[2:4])))
box <- box3(c(bounds[1], bounds[4]), c(bounds[2], bounds[5]), c(bounds[3], bounds[6]))
X <- pp3(xyz[, 1], xyz[, 2], xyz[, 3], box)
n <- as.integer(args[2])
invisible(envelope(X, K3est, correction = "translation", nsim = n, verbose = FALSE))
invisible(envelope(X, pcf3est, nsim = n, verbose = FALSE))
"""


def make(n, folder, density):
    path = os.path.join(folder, "d%d.Int" % n)
    if not os.path.exists(path):
        subprocess.run([sys.executable, os.path.join(HERE, "make_dataset.py"), str(n), path,
                        "--density", str(density)], check=True, stdout=subprocess.DEVNULL)
    return path


def watched_run(cmd, env):
    """Like scaling.run, and the processor seconds of the busiest thread (the
    one that analyses the dataset and makes its simulations, when that sets
    the pace), read from /proc while the command runs (None without /proc)."""
    tick = os.sysconf("SC_CLK_TCK") if hasattr(os, "sysconf") else 100
    busy = {}
    done = threading.Event()

    def watch(pid):
        while not done.wait(0.2):
            try:
                for tid in os.listdir("/proc/%d/task" % pid):
                    with open("/proc/%d/task/%s/stat" % (pid, tid)) as f:
                        fields = f.read().rsplit(")", 1)[1].split()
                    busy[tid] = (int(fields[11]) + int(fields[12])) / tick
            except (OSError, IndexError, ValueError):
                pass

    with tempfile.TemporaryFile() as err:
        start = time.monotonic()
        proc = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=err)
        watcher = threading.Thread(target=watch, args=(proc.pid,), daemon=True)
        watcher.start()
        _, status, usage = os.wait4(proc.pid, 0)
        seconds = time.monotonic() - start
        done.set()
        watcher.join()
        if os.waitstatus_to_exitcode(status) != 0:
            err.seek(0)
            sys.exit("failed (%d): %s\n%s" % (os.waitstatus_to_exitcode(status), " ".join(cmd),
                                             err.read().decode(errors="replace")))
    return (seconds, usage.ru_maxrss / 1024.0, usage.ru_utime + usage.ru_stime,
            max(busy.values()) if busy else None)


def analyse(korvale, dataset, folder, options, env, prefix=()):
    """One analysis of a copy of the dataset: wall s, peak MiB, CPU s, the
    busiest thread's CPU s (or None), results bytes."""
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    copy = os.path.join(folder, os.path.basename(dataset))
    shutil.copyfile(dataset, copy)
    seconds, peak, cpu, busiest = watched_run(
        list(prefix) + [korvale, "run", "--quiet"] + options + [copy], env)
    with open(os.path.splitext(copy)[0] + ".Korvale", "rb") as f:
        return seconds, peak, cpu, busiest, f.read()


def peer_seconds(dataset, envelopes, work):
    """The peer's wall seconds, or the reason it is skipped."""
    rscript = shutil.which("Rscript")
    if not rscript:
        return None, "Rscript is missing"
    if subprocess.run([rscript, "-e", "suppressMessages(library(spatstat))"],
                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode != 0:
        return None, "R spatstat is missing"
    script = os.path.join(work, "peer.R")
    with open(script, "w") as f:
        f.write(PEER_SCRIPT)
    start = time.monotonic()
    subprocess.run([rscript, script, dataset, str(envelopes)], check=True, stdout=subprocess.DEVNULL)
    return time.monotonic() - start, None


class Runs:
    """The measured program's runs, each followed by the baseline's."""

    def __init__(self, programs, work, env):
        self.programs, self.work, self.env = programs, work, env
        self.differ = False

    def time(self, label, dataset, options, repeats=1, prefix=()):
        figures = {name: [] for name in self.programs}
        outputs = {}
        for _ in range(repeats):
            for name, program in self.programs.items():
                s, peak, cpu, busiest, out = analyse(program, dataset,
                                                     os.path.join(self.work, name), options,
                                                     self.env, prefix)
                figures[name].append((s, peak, cpu, busiest))
                outputs[name] = out
        if len(set(outputs.values())) > 1:
            self.differ = True
            print("  %s: the results files DIFFER" % label)
        return {name: (statistics.median(f[0] for f in runs), max(f[1] for f in runs),
                       statistics.median(f[2] for f in runs), runs[len(runs) // 2][3])
                for name, runs in figures.items()}


def show(label, figures):
    new = figures["new"]
    line = "%-34s %9.2f s %9.1f CPU s %8.0f MiB" % (label, new[0], new[2], new[1])
    if "old" in figures:
        old = figures["old"]
        line += "   old %9.2f s %8.0f MiB   new/old %.3f" % (old[0], old[1], new[0] / old[0])
    print(line, flush=True)
    # Where the time went: the busiest thread (the analysis thread, which
    # makes the simulations one after another) against the wall time and the
    # other threads.
    for name in figures:
        wall, _, cpu, busiest = figures[name]
        if busiest is not None and cpu > 1.5 * busiest:
            print("  %s: busiest thread %.1f CPU s (%.0f %% of the wall time), the other threads"
                  " %.1f CPU s (%.1f cores on average)" % (name, busiest, 100 * busiest / wall,
                                                          cpu - busiest, (cpu - busiest) / wall))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--korvale", required=True, help="the korvale program (a Release build)")
    parser.add_argument("--baseline", help="a korvale program to compare with, run by turns")
    parser.add_argument("--small", type=int, default=3000)
    parser.add_argument("--middle", type=int, default=100000)
    parser.add_argument("--large", type=int, default=1000000)
    parser.add_argument("--envelopes", type=int, default=100)
    parser.add_argument("--density", type=float, default=1.37)
    parser.add_argument("--two-cores", default="0,1", help="the cores of the two-core run")
    parser.add_argument("--repeats", type=int, default=3, help="runs of the one-thread figure")
    parser.add_argument("--skip", default="", help="comma-separated: one-thread,middle,large,two-cores")
    args = parser.parse_args()
    skip = set(s for s in args.skip.split(",") if s)
    programs = {"new": os.path.abspath(args.korvale)}
    if args.baseline:
        programs["old"] = os.path.abspath(args.baseline)

    work = tempfile.mkdtemp(prefix="korvale-targets-")
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"), HOME=work, LC_ALL="C.UTF-8")
    runs = Runs(programs, work, env)
    settings = ["--set", "numEnvelopeRuns=%d" % args.envelopes]
    print("cores: %d   envelopes: %d   density %.2f per cm^3" % (os.cpu_count(), args.envelopes,
                                                                   args.density))
    try:
        if "one-thread" not in skip:
            small = make(args.small, work, args.density)
            one = runs.time("one thread", small, ["--jobs", "1"] + settings, args.repeats)
            show("%d crystals, one thread" % args.small, one)
            peer, reason = peer_seconds(small, args.envelopes, work)
            if peer is None:
                print("  peer: skipped (%s)" % reason)
            else:
                print("  peer %.2f s; Korvale / peer %.3f" % (peer, one["new"][0] / peer))
        timed = {}
        for key, n in (("middle", args.middle), ("large", args.large)):
            if key in skip:
                continue
            timed[key] = runs.time("all cores", make(n, work, args.density), settings)
            show("%d crystals, all cores" % n, timed[key])
        if len(timed) == 2:
            for name in programs:
                e = math.log(timed["large"][name][0] / timed["middle"][name][0]) / math.log(
                    args.large / args.middle)
                print("  growth exponent %d -> %d, all cores (%s): %.2f" % (args.middle, args.large,
                                                                          name, e))
        if "two-cores" not in skip:
            if not shutil.which("taskset"):
                print("two cores: skipped (taskset is missing)")
            else:
                two = runs.time("two cores", make(args.middle, work, args.density),
                                ["--jobs", "2"] + settings, prefix=["taskset", "-c", args.two_cores])
                show("%d crystals, two cores" % args.middle, two)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if runs.differ:
        sys.exit(1)


if __name__ == "__main__":
    main()
