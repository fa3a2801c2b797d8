#!/usr/bin/env python3
"""Writes the small Integrate datasets the golden test analyses.

    python3 tests/golden/make_golden_datasets.py [OUTPUT_FOLDER]

(default folder: tests/data/golden/datasets). The datasets are stored in the
tree; this script only documents how they were made and can make them again
byte for byte (every dataset has its own seeded generator). Standard library
only.

prism.Int      stated rectangular prism bounds
cylinder.Int   stated cylinder bounds (axis along z)
hull.Int       no stated bounds: the region is the hull of the centres
holes.Int      a prism dataset analysed with the holes file below
holes_set.Int  three spherical holes inside holes.Int's block
diffusion.Int  growth type 6 ("diffusion") without bounds, so the region is
               the cube of its stated volume; crystals impinge strongly and
               the description carries a nucleation-probability model

They are small (a hundred crystals or so) so that a run takes a few tens of
milliseconds and the whole golden matrix stays fast.
"""

import math
import os
import random
import sys

MIN_RADIUS = 0.02
MAX_RADIUS = 0.15
MAX_TRIES_PER_CRYSTAL = 10000


def lognormal_radius(rng, median, sigma):
    while True:
        r = rng.lognormvariate(math.log(median), sigma)
        if MIN_RADIUS <= r <= MAX_RADIUS:
            return r


def place_crystals(rng, count, median, sigma, draw_centre, share):
    """Random sequential placement; centres no closer than the sum of the radii
    less `share` of the smaller radius."""
    crystals = []
    for _ in range(count):
        r = lognormal_radius(rng, median, sigma)
        for _ in range(MAX_TRIES_PER_CRYSTAL):
            c = draw_centre()
            if all(
                math.dist(c, (x, y, z)) >= r + q - share * min(r, q)
                for (x, y, z, q) in crystals
            ):
                crystals.append((c[0], c[1], c[2], r))
                break
        else:
            raise RuntimeError("could not place crystal %d" % (len(crystals) + 1))
    return crystals


def integrate_text(title, description, volume, bounds_line, crystals):
    lines = [
        title,
        description,
        "Number of crystals:\t%d" % len(crystals),
        "Total volume:\t%.5f" % volume,
    ]
    if bounds_line:
        lines.append(bounds_line)
    for i, (x, y, z, r) in enumerate(crystals, start=1):
        lines.append("%d\t%.5f\t%.5f\t%.5f\t%.5f\t%d\t%d" % (i, x, y, z, r, int(z * 10), 500 + i))
    return "\n".join(lines) + "\n"


def box_centre(rng, size, margin=0.005):
    return lambda: tuple(rng.uniform(margin, s - margin) for s in size)


def prism():
    rng = random.Random(4101)
    size = (1.5, 1.0, 1.2)
    crystals = place_crystals(rng, 120, 0.05, 0.45, box_centre(rng, size), 0.3)
    return integrate_text(
        "Golden dataset: prism",
        "Small prism dataset for the golden test",
        size[0] * size[1] * size[2],
        "Bounds:\t%.3f\t%.3f\t%.3f\t%.3f\t%.3f\t%.3f" % ((0, 0, 0) + size),
        crystals,
    )


def cylinder():
    rng = random.Random(4102)
    centre, radius, height = (0.8, 0.9, 0.6), 0.7, 1.2

    def draw():
        while True:
            x, y = rng.uniform(-radius, radius), rng.uniform(-radius, radius)
            if x * x + y * y <= (radius - 0.005) ** 2:
                z = rng.uniform(-height / 2 + 0.005, height / 2 - 0.005)
                return (centre[0] + x, centre[1] + y, centre[2] + z)

    crystals = place_crystals(rng, 110, 0.05, 0.45, draw, 0.3)
    return integrate_text(
        "Golden dataset: cylinder",
        "Small cylinder dataset for the golden test",
        math.pi * radius * radius * height,
        "Ctr/R/H:\t%.3f\t%.3f\t%.3f\t%.3f\t%.3f" % (centre + (radius, height)),
        crystals,
    )


def hull():
    rng = random.Random(4103)
    centre, semi_axes = (1.0, 1.0, 0.9), (0.9, 0.75, 0.6)

    def draw():
        while True:
            u = [rng.uniform(-1.0, 1.0) for _ in range(3)]
            if sum(v * v for v in u) <= 1.0:
                return tuple(c + a * v for c, a, v in zip(centre, semi_axes, u))

    crystals = place_crystals(rng, 100, 0.05, 0.5, draw, 0.3)
    return integrate_text(
        "Golden dataset: hull",
        "Small dataset without stated bounds for the golden test",
        4.0 / 3.0 * math.pi * semi_axes[0] * semi_axes[1] * semi_axes[2],
        None,
        crystals,
    )


def holes():
    rng = random.Random(4104)
    size = (1.4, 1.4, 1.4)
    crystals = place_crystals(rng, 130, 0.05, 0.45, box_centre(rng, size), 0.3)
    return integrate_text(
        "Golden dataset: holes",
        "Small prism dataset analysed with a holes file",
        size[0] * size[1] * size[2],
        "Bounds:\t%.3f\t%.3f\t%.3f\t%.3f\t%.3f\t%.3f" % ((0, 0, 0) + size),
        crystals,
    )


def holes_set():
    spheres = [(0.4, 0.4, 0.5, 0.18), (1.0, 0.9, 0.8, 0.22), (0.5, 1.0, 1.0, 0.15)]
    return integrate_text(
        "Golden holes",
        "Three spherical holes",
        1.4 ** 3,
        None,
        spheres,
    )


def diffusion():
    rng = random.Random(4106)
    side = 1.3
    crystals = place_crystals(rng, 120, 0.06, 0.4, box_centre(rng, (side, side, side)), 0.6)
    return integrate_text(
        "Golden dataset: diffusion",
        "Qd diffusion-controlled growth simulation, pdf 2,90,0.5,1,0,0.25,0,0,1",
        side ** 3,
        None,
        crystals,
    )


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "data", "golden",
                                                                 "datasets")
    os.makedirs(folder, exist_ok=True)
    for name, make in (
        ("prism.Int", prism),
        ("cylinder.Int", cylinder),
        ("hull.Int", hull),
        ("holes.Int", holes),
        ("holes_set.Int", holes_set),
        ("diffusion.Int", diffusion),
    ):
        path = os.path.join(folder, name)
        with open(path, "w", encoding="utf-8", newline="\n") as out:
            out.write(make())
        print("wrote", os.path.normpath(path))


if __name__ == "__main__":
    main()
