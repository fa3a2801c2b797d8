#!/usr/bin/env python3
"""Writes a synthetic Integrate dataset of any size, for timing Korvale.

    python3 bench/make_dataset.py COUNT OUTPUT.Int [--shape prism|cylinder|hull]
                                  [--growth measured|diffusion] [--density D] [--seed S]

COUNT crystals (up to 2^31 - 1) are placed one after another at random in a
volume sized so that the number density stays D crystals per cm^3 (default
50, as in examples/granite_prism.Int), so every size has the same local
structure and the cost of an analysis can be compared across sizes. Radii
are lognormal (median 0.06 cm) within 0.02 - 0.2 cm; each crystal may impinge
on earlier ones by at most 30 % of the smaller radius.

  prism     stated rectangular prism bounds (a cube)
  cylinder  stated cylinder bounds (axis along z, height = diameter)
  hull      no stated bounds: the region is the hull of the centres (a ball)

--growth diffusion writes a description naming diffusion, which makes it a
growth-type-6 dataset (impingement correction). Standard library only; the
same arguments always give the same bytes.
"""

import argparse
import math
import random

MIN_RADIUS = 0.02
MAX_RADIUS = 0.2
MEDIAN_RADIUS = 0.06
SIGMA = 0.45
IMPINGEMENT_SHARE = 0.3
MAX_TRIES_PER_CRYSTAL = 10000
# Neighbour cells are this wide: two crystals farther apart never conflict.
CELL = 2 * MAX_RADIUS


def lognormal_radius(rng):
    while True:
        r = rng.lognormvariate(math.log(MEDIAN_RADIUS), SIGMA)
        if MIN_RADIUS <= r <= MAX_RADIUS:
            return r


def shape_sampler(shape, volume, rng):
    """The centre sampler, the volume's bounding corner points and the bounds line."""
    margin = 0.005
    if shape == "prism":
        side = volume ** (1.0 / 3.0)

        def draw():
            return tuple(rng.uniform(margin, side - margin) for _ in range(3))

        line = "Bounds:\t%.5f\t%.5f\t%.5f\t%.5f\t%.5f\t%.5f" % (0, 0, 0, side, side, side)
        return draw, line
    if shape == "cylinder":
        # Height equal to the diameter: pi r^2 (2r) = volume.
        radius = (volume / (2 * math.pi)) ** (1.0 / 3.0)
        height = 2 * radius
        c = (radius, radius, radius)

        def draw():
            while True:
                x = rng.uniform(-radius, radius)
                y = rng.uniform(-radius, radius)
                if math.hypot(x, y) < radius - margin:
                    return (c[0] + x, c[1] + y, rng.uniform(margin, height - margin))

        line = "Ctr/R/H:\t%.5f\t%.5f\t%.5f\t%.5f\t%.5f" % (c[0], c[1], c[2], radius, height)
        return draw, line
    # A ball: its hull is a good convex region.
    radius = (volume * 3 / (4 * math.pi)) ** (1.0 / 3.0)

    def draw():
        while True:
            u = [rng.uniform(-1.0, 1.0) for _ in range(3)]
            if sum(v * v for v in u) <= 1.0:
                return tuple(radius + radius * v for v in u)

    return draw, None


def place(count, draw, rng):
    grid = {}
    crystals = []
    for _ in range(count):
        r = lognormal_radius(rng)
        for _ in range(MAX_TRIES_PER_CRYSTAL):
            c = draw()
            key = tuple(int(math.floor(v / CELL)) for v in c)
            ok = True
            for dx in (-1, 0, 1):
                for dy in (-1, 0, 1):
                    for dz in (-1, 0, 1):
                        for (x, y, z, q) in grid.get((key[0] + dx, key[1] + dy, key[2] + dz), ()):
                            if math.dist(c, (x, y, z)) < r + q - IMPINGEMENT_SHARE * min(r, q):
                                ok = False
                                break
                        if not ok:
                            break
                    if not ok:
                        break
                if not ok:
                    break
            if ok:
                xl = (c[0], c[1], c[2], r)
                crystals.append(xl)
                grid.setdefault(key, []).append(xl)
                break
        else:
            raise SystemExit("could not place crystal %d" % (len(crystals) + 1))
    return crystals


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("count", type=int)
    parser.add_argument("output")
    parser.add_argument("--shape", choices=("prism", "cylinder", "hull"), default="prism")
    parser.add_argument("--growth", choices=("measured", "diffusion"), default="measured")
    parser.add_argument("--density", type=float, default=50.0)
    parser.add_argument("--seed", type=int, default=20240611)
    args = parser.parse_args()
    if not 1 <= args.count <= 2**31 - 1:
        raise SystemExit("COUNT must lie between 1 and 2147483647")

    rng = random.Random(args.seed * 100003 + args.count)
    volume = args.count / args.density
    draw, bounds_line = shape_sampler(args.shape, volume, rng)
    crystals = place(args.count, draw, rng)
    growth = "diffusion-controlled growth" if args.growth == "diffusion" else "measured crystals"
    lines = [
        "Korvale benchmark dataset: %d crystals" % args.count,
        "Synthetic %s, %d crystals in a %s (bench/make_dataset.py)" % (growth, args.count, args.shape),
        "Number of crystals:\t%d" % len(crystals),
        "Total volume:\t%.5f" % volume,
    ]
    if bounds_line:
        lines.append(bounds_line)
    for i, (x, y, z, r) in enumerate(crystals, start=1):
        lines.append("%d\t%.5f\t%.5f\t%.5f\t%.5f\t%d\t%d" % (i, x, y, z, r, int(z * 10), 1000 + i))
    with open(args.output, "w", encoding="utf-8", newline="\n") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
