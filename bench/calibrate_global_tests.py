#!/usr/bin/env python3
"""Calibration of the global envelope tests of the L function.

    python3 bench/calibrate_global_tests.py --korvale build/korvale [--work DIR]
        [--null 200] [--clustered 50] [--regular 50] [--crystals 500]
        [--simulations 99] [--jobs 4] [--kinds box,ball,thomas,hardcore]

Writes datasets, analyses them with `korvale run --jobs JOBS` (bound the cores
with taskset as well on a shared machine: `taskset -c 0-3 python3 ...`), and
prints the table of bench/RESULTS.md: for each kind of dataset the share
rejected at the 5 % level by the ERL and the DCLF test of L, and the share
whose L leaves its pointwise envelope at some distance.

Kinds (every dataset CRYSTALS crystals of radius 0.002 cm, far below the
mean nearest-neighbour separation of about 0.14 cm, so that no two touch and
the placement rules of the simulations change nothing):

  box       Poisson centres in a stated 2 x 2 x 2 cm box (the null model)
  ball      Poisson centres in a ball of volume 8 cm^3 with no stated bounds,
            analysed with sampleShape=0: the region is the convex hull of the
            centres
  thomas    Thomas-like clusters in the stated box: 25 parents, 20 offspring
            each, Gaussian offsets with sigma 0.08 cm, wrapped around the box
  hardcore  regular: sequential placement with no two centres closer than
            0.12 cm, in the stated box

Settings: the defaults (fresh settings store) with numEnvelopeRuns =
SIMULATIONS and matchVF = NO (the radii are too small for the volume fraction
to be matched meaningfully). Standard library only; the same arguments give
the same datasets.
"""

import argparse
import concurrent.futures
import glob
import math
import os
import random
import subprocess
import sys
import tempfile

BOX = 2.0
RADIUS = 0.002


def integrate_text(title, crystals, bounds):
    lines = [title, "Calibration dataset of the global envelope tests",
             "Number of crystals:\t%d" % len(crystals),
             "Total volume:\t%.5f" % (BOX ** 3)]
    if bounds:
        lines.append("Bounds:\t0.000\t0.000\t0.000\t%.3f\t%.3f\t%.3f" % (BOX, BOX, BOX))
    for i, (x, y, z) in enumerate(crystals, start=1):
        lines.append("%d\t%.6f\t%.6f\t%.6f\t%.4f\t0\t%d" % (i, x, y, z, RADIUS, 1000 + i))
    return "\n".join(lines) + "\n"


def inside_box(rng):
    margin = 0.001
    return tuple(rng.uniform(margin, BOX - margin) for _ in range(3))


def poisson_box(rng, n):
    return [inside_box(rng) for _ in range(n)]


def poisson_ball(rng, n):
    radius = (BOX ** 3 * 3 / (4 * math.pi)) ** (1 / 3)
    points = []
    while len(points) < n:
        u = [rng.uniform(-1, 1) for _ in range(3)]
        if sum(v * v for v in u) <= 1:
            points.append(tuple(radius + radius * v for v in u))
    return points


def thomas(rng, n, parents=25, sigma=0.08):
    centres = [inside_box(rng) for _ in range(parents)]
    points = []
    while len(points) < n:
        p = rng.choice(centres)
        q = tuple((c + rng.gauss(0, sigma)) % BOX for c in p)
        if all(0.001 <= v <= BOX - 0.001 for v in q):
            points.append(q)
    return points


def hardcore(rng, n, distance=0.12):
    cell = distance
    cells = {}
    points = []
    while len(points) < n:
        p = inside_box(rng)
        key = tuple(int(v / cell) for v in p)
        near = (cells.get((key[0] + a, key[1] + b, key[2] + c), [])
                for a in (-1, 0, 1) for b in (-1, 0, 1) for c in (-1, 0, 1))
        if any(math.dist(p, q) < distance for group in near for q in group):
            continue
        cells.setdefault(key, []).append(p)
        points.append(p)
    return points


# Each kind: its pattern, whether its file states the box as bounds, and the
# settings its region needs (the ball's region is the convex hull of its
# centres: sampleShape=0; the default sampleShape=1 would fit a prism around
# the ball, whose empty corners make any ball of points look clustered).
KINDS = {
    "box": (poisson_box, True, []),
    "ball": (poisson_ball, False, ["--set", "sampleShape=0"]),
    "thomas": (thomas, True, []),
    "hardcore": (hardcore, True, []),
}


def write_datasets(folder, kind, count, crystals, seed):
    make, bounds, _ = KINDS[kind]
    paths = []
    for i in range(count):
        rng = random.Random("%s-%d-%d" % (kind, seed, i))
        path = os.path.join(folder, "%s%03d.Int" % (kind, i))
        with open(path, "w", encoding="utf-8", newline="\n") as out:
            out.write(integrate_text("%s %d" % (kind, i), make(rng, crystals), bounds))
        paths.append(path)
    return paths


def read_tests(path):
    """{(curve, test): p} from a .GlobalTests file."""
    p = {}
    with open(path, encoding="utf-8") as f:
        rows = [line.rstrip("\n").split("\t") for line in f if not line.startswith("#")]
    head = rows[0]
    for row in rows[1:]:
        r = dict(zip(head, row))
        p[(r["curve"], r["test"])] = float("nan") if r["p_value"] == "NA" else float(r["p_value"])
    return p


def leaves_pointwise(path):
    """Whether L lies outside its pointwise envelope at some distance."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    start = next(i for i, l in enumerate(lines) if l.startswith("hDistance(cm)"))
    head = lines[start].split("\t")
    v, lo, hi = head.index("L value"), head.index("L Min"), head.index("L Max")
    for line in lines[start + 1:]:
        if not line or line.startswith("="):
            break
        f = line.split("\t")
        x, a, b = float(f[v]), float(f[lo]), float(f[hi])
        if all(math.isfinite(t) for t in (x, a, b)) and (x < a or x > b):
            return True
    return False


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--korvale", required=True)
    ap.add_argument("--work", help="folder for the datasets and reports (default: a temporary one)")
    ap.add_argument("--null", type=int, default=200)
    ap.add_argument("--clustered", type=int, default=50)
    ap.add_argument("--regular", type=int, default=50)
    ap.add_argument("--crystals", type=int, default=500)
    ap.add_argument("--simulations", type=int, default=99)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--kinds", default="box,ball,thomas,hardcore")
    ap.add_argument("--extra", action="append", default=[],
                    help="an extra option for korvale run (repeatable), e.g. --extra=--set=seed=7")
    args = ap.parse_args()

    work = args.work or tempfile.mkdtemp(prefix="korvale-calibration-")
    os.makedirs(work, exist_ok=True)
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"), LC_ALL="C")
    counts = {"box": args.null, "ball": args.null, "thomas": args.clustered,
              "hardcore": args.regular}
    print("| datasets | n | ERL rejects | DCLF rejects | MAD rejects | leaves pointwise band |")
    print("|---|---:|---:|---:|---:|---:|")
    for kind in args.kinds.split(","):
        folder = os.path.join(work, kind)
        os.makedirs(folder, exist_ok=True)
        paths = write_datasets(folder, kind, counts[kind], args.crystals, args.seed)
        command = [args.korvale, "run", "--quiet", "--jobs", str(args.jobs),
                   "--set", "numEnvelopeRuns=%d" % args.simulations, "--set", "matchVF=NO",
                   "--bounds-error", "discard"] + KINDS[kind][2] + args.extra + paths
        subprocess.run(command, env=env, check=True, stdout=subprocess.DEVNULL)
        erl = dclf = mad = band = n = 0
        for path in paths:
            base = path[:-len(".Int")]
            p = read_tests(base + ".GlobalTests")
            n += 1
            erl += p[("L", "ERL")] <= 0.05
            dclf += p[("L", "DCLF")] <= 0.05
            mad += p[("L", "MAD")] <= 0.05
            band += leaves_pointwise(base + ".Korvale")
        pct = lambda k: "%d (%.1f %%)" % (k, 100.0 * k / n)
        print("| %s | %d | %s | %s | %s | %s |" % (kind, n, pct(erl), pct(dclf), pct(mad), pct(band)),
              flush=True)
    print("reports in", work, file=sys.stderr)


if __name__ == "__main__":
    main()
