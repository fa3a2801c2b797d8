#!/usr/bin/env python3
"""Writes the example segmentation files of this folder.

    /usr/bin/python3 examples/segmentation/generate.py [OUTPUT_FOLDER]

grains.tif               a 3-D label image (uint16, 96 x 96 x 64 voxels, Deflate),
                         each grain a digital ball carrying its own label, with an
                         ImageJ calibration of 25 um voxels.
grains_regionprops.csv   the same grains as scikit-image's regionprops_table
                         writes them (label, centroid-0/1/2 in voxel indices z, y, x,
                         area in voxels), as a segmentation script would save it.

Needs Debian's python3-numpy, python3-tifffile and python3-skimage (installed by
scripts/setup.sh). The grains come from a seeded generator, so the label image
holds the same voxels every time.
"""

import os
import sys

import numpy as np
import tifffile
from skimage.measure import regionprops_table

SHAPE = (64, 96, 96)          # pages (z), rows (y), columns (x)
VOXEL_UM = 25.0
GRAINS = 120
MIN_RADIUS, MAX_RADIUS = 2.0, 6.0   # voxels
SEED = 20270103


def grain_image():
    rng = np.random.default_rng(SEED)
    labels = np.zeros(SHAPE, dtype=np.uint16)
    z, y, x = np.indices(SHAPE, dtype=np.float64)
    placed = 0
    tries = 0
    while placed < GRAINS and tries < 100000:
        tries += 1
        r = rng.uniform(MIN_RADIUS, MAX_RADIUS)
        c = [rng.uniform(0, n) for n in SHAPE]
        ball = (z - c[0]) ** 2 + (y - c[1]) ** 2 + (x - c[2]) ** 2 <= r * r
        if not ball.any() or labels[ball].any():
            continue          # grains touch but never share voxels
        placed += 1
        labels[ball] = placed
    return labels


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    labels = grain_image()
    tifffile.imwrite(os.path.join(out, "grains.tif"), labels, imagej=True,
                     resolution=(1.0 / VOXEL_UM, 1.0 / VOXEL_UM),
                     metadata={"spacing": VOXEL_UM, "unit": "um", "axes": "ZYX"},
                     compression="zlib")
    table = regionprops_table(labels, properties=("label", "centroid", "area"))
    columns = list(table.keys())
    with open(os.path.join(out, "grains_regionprops.csv"), "w", newline="") as f:
        f.write(",".join(columns) + "\n")
        for row in zip(*(table[k] for k in columns)):
            f.write(",".join(repr(float(v)) if isinstance(v, float) else str(v)
                             for v in row) + "\n")
    print(f"grains.tif: {int(labels.max())} grains; grains_regionprops.csv: {len(table['label'])} rows")


if __name__ == "__main__":
    main()
