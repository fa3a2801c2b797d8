#!/usr/bin/env python3
"""Times the full default analysis on generated datasets of growing size.

    python3 bench/scaling.py --korvale BUILD/korvale [--sizes 1000,1500,...]
                             [--reference-max 5000] [--envelopes 100]
                             [--envelopes-max 100000]

For every size a dataset is made with bench/make_dataset.py (same density, so
only the number of crystals changes) and analysed with `korvale run`: with the
indexed algorithms on every core (--jobs 0 = the default), on one thread
(--jobs 1), and, up to --reference-max crystals, with --reference-algorithms
(one thread; the straightforward all-pairs scans, which take minutes from a few
thousand crystals on). The results files of the three runs are compared byte
for byte. It prints the times, the ratios to the reference, the growth
exponents log(t2/t1)/log(n2/n1) between sizes (and over every fourfold span,
such as 25000 -> 100000), and the peak memory (maximum resident set) of each
run. Sizes above --envelopes-max are analysed without the envelope
simulations (a million crystals with 100 of them take most of an hour on one
thread); the table says so in its envelopes column, and growth exponents are
only given between sizes with the same number of envelope runs. The CPU
seconds of the one-thread run are printed too: on a shared machine they vary
less than its wall time. The settings store is a fresh one in a temporary
folder, so the stored settings of the user do not count.
Standard library only.
"""

import argparse
import math
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def run(cmd, env):
    """Wall seconds, peak resident memory (MiB) and CPU seconds of one command."""
    start = time.monotonic()
    proc = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(proc.pid, 0)
    seconds = time.monotonic() - start
    err = proc.stderr.read().decode(errors="replace")
    proc.stderr.close()
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("failed (%d): %s\n%s" % (os.waitstatus_to_exitcode(status), " ".join(cmd), err))
    return seconds, usage.ru_maxrss / 1024.0, usage.ru_utime + usage.ru_stime


def analyse(korvale, dataset, folder, extra, env):
    """Runs one analysis of a copy of the dataset in its own folder."""
    os.makedirs(folder, exist_ok=True)
    copy = os.path.join(folder, os.path.basename(dataset))
    shutil.copyfile(dataset, copy)
    seconds, peak, cpu = run([korvale, "run", "--quiet"] + extra + [copy], env)
    with open(os.path.splitext(copy)[0] + ".Korvale", "rb") as f:
        return seconds, peak, f.read(), cpu


def exponent(n1, t1, n2, t2):
    return math.log(t2 / t1) / math.log(n2 / n1)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--korvale", required=True, help="the korvale program (a Release build)")
    parser.add_argument("--sizes", default="1000,1500,3000,6000,10000,20000,100000,1000000")
    parser.add_argument("--reference-max", type=int, default=5000,
                        help="largest size analysed with the straightforward algorithms too")
    parser.add_argument("--envelopes", type=int, default=100)
    parser.add_argument("--envelopes-max", type=int, default=100000,
                        help="largest size analysed with the envelope simulations")
    parser.add_argument("--keep", action="store_true", help="keep the working folder")
    args = parser.parse_args()
    sizes = [int(s) for s in args.sizes.split(",")]
    korvale = os.path.abspath(args.korvale)

    work = tempfile.mkdtemp(prefix="korvale-scaling-")
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"), LC_ALL="C.UTF-8")
    print("cores: %d   envelopes: %d   reference up to %d crystals" %
          (os.cpu_count(), args.envelopes, args.reference_max))
    print("%7s %5s %10s %10s %10s %12s %9s %9s %9s %9s %9s  %s" %
          ("crystals", "envs", "all-cores", "1-thread", "CPU-1t", "reference", "ratio", "ratio-1t",
           "MiB", "MiB-1t", "MiB-ref", "reports"))
    rows = []
    for n in sizes:
        envelopes = args.envelopes if n <= args.envelopes_max else 0
        settings = ["--set", "numEnvelopeRuns=%d" % envelopes]
        dataset = os.path.join(work, "d%d.Int" % n)
        subprocess.run([sys.executable, os.path.join(HERE, "make_dataset.py"), str(n), dataset], check=True)
        fast, fast_mem, fast_bytes, _ = analyse(korvale, dataset, os.path.join(work, "all%d" % n), settings, env)
        one, one_mem, one_bytes, one_cpu = analyse(korvale, dataset, os.path.join(work, "one%d" % n),
                                          ["--jobs", "1"] + settings, env)
        same = "same" if one_bytes == fast_bytes else "DIFFER"
        ref = ref_mem = None
        if n <= args.reference_max:
            ref, ref_mem, ref_bytes, _ = analyse(korvale, dataset, os.path.join(work, "ref%d" % n),
                                              ["--jobs", "1", "--reference-algorithms"] + settings, env)
            same = "same" if ref_bytes == fast_bytes and same == "same" else "DIFFER"
        rows.append((n, fast, one, ref, envelopes, one_cpu))
        print("%7d %5d %9.2fs %9.2fs %9.2fs %12s %9s %9s %9.1f %9.1f %9s  %s" % (
            n, envelopes, fast, one, one_cpu, "%.2fs" % ref if ref else "-", "%.1fx" % (ref / fast) if ref else "-",
            "%.1fx" % (ref / one) if ref else "-", fast_mem, one_mem,
            "%.1f" % ref_mem if ref_mem else "-", same), flush=True)

    print("\ngrowth exponents log(t2/t1)/log(n2/n1):")
    spans = list(zip(rows, rows[1:]))
    spans += [(a, b) for a in rows for b in rows if b[0] == 4 * a[0] and (a, b) not in spans]
    for (n1, f1, o1, r1, e1, c1), (n2, f2, o2, r2, e2, c2) in spans:
        if e1 != e2:
            continue
        line = "  %6d -> %6d   all-cores %.2f   1-thread %.2f   1-thread CPU %.2f" % (
            n1, n2, exponent(n1, f1, n2, f2), exponent(n1, o1, n2, o2), exponent(n1, c1, n2, c2))
        if r1 and r2:
            line += "   reference %.2f" % exponent(n1, r1, n2, r2)
        print(line)
    by_size = {row[0]: row for row in rows}
    if 1500 in by_size and 6000 in by_size:
        a, b = by_size[1500], by_size[6000]
        print("  1500 -> 6000: time factor %.2f all-cores, %.2f 1-thread (limit 4^1.3 = %.2f)" %
              (b[1] / a[1], b[2] / a[2], 4 ** 1.3))
    if args.keep:
        print("kept", work)
    else:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
