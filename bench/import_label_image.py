#!/usr/bin/python3
"""Times `korvale import` of a 3-D label image against scikit-image and
against reading the file's bytes, side by side in one run.

    /usr/bin/python3 bench/import_label_image.py --korvale BUILD/korvale
        [--size 512] [--labels 20000] [--repeats 5] [--keep DIR]

It makes a SIZE^3 16-bit label image of about LABELS balls (a fixed seed;
made once and kept in --keep, default a temporary folder), warms the page
cache, and then times, --repeats times each:
  - `cat FILE > /dev/null`                         (the bytes)
  - `korvale import FILE --force --quiet`           (the whole import)
  - the same with --jobs 1                          (one thread)
  - tifffile.imread(FILE), then
    skimage.measure.regionprops_table(labels, properties=("label",
    "centroid", "area"))                            (timed apart)
and prints the fastest and median times, the ratios korvale/cat and
skimage/korvale, and the peak resident memory of the import next to that of
an import of a 4^3 image (the program's own). Needs Debian's python3-skimage,
python3-tifffile and python3-numpy. It checks that both give the same
centroids and counts.
"""

import argparse
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np
import tifffile
from skimage.measure import regionprops_table


def make_image(path, size, labels):
    rng = np.random.default_rng(20270103)
    image = np.zeros((size, size, size), np.uint16)
    # Balls of radius 3 to 9 voxels at random places; later ones cover
    # earlier ones where they meet, as in a segmentation of touching grains.
    for label in range(1, labels + 1):
        r = rng.uniform(3, 9)
        c = rng.uniform(0, size, 3)
        lo = np.maximum(np.floor(c - r).astype(int), 0)
        hi = np.minimum(np.ceil(c + r).astype(int) + 1, size)
        z, y, x = np.ogrid[lo[0]:hi[0], lo[1]:hi[1], lo[2]:hi[2]]
        ball = (z - c[0]) ** 2 + (y - c[1]) ** 2 + (x - c[2]) ** 2 <= r * r
        image[lo[0]:hi[0], lo[1]:hi[1], lo[2]:hi[2]][ball] = label
    tifffile.imwrite(path, image, imagej=True, resolution=(1 / 2.5, 1 / 2.5),
                     metadata={'axes': 'ZYX', 'spacing': 2.5, 'unit': 'um'})


def run(command, **kw):
    """Runs a command; returns its wall time, peak resident memory (KiB) and
    processor time (user + system, seconds).

    The memory is measured by /usr/bin/time around the command: a child of
    this (large) Python process would report the parent's pages it shared
    before exec as its own."""
    with tempfile.NamedTemporaryFile('r') as peak:
        start = time.perf_counter()
        done = subprocess.run(['/usr/bin/time', '-f', '%M %U %S', '-o', peak.name] + command,
                              **kw)
        elapsed = time.perf_counter() - start
        if done.returncode != 0:
            sys.exit('failed: %s' % ' '.join(command))
        memory, user, system = peak.read().split()[-3:]
        return elapsed, int(memory), float(user) + float(system)


def summary(times):
    return min(times), statistics.median(times)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--korvale', required=True)
    parser.add_argument('--size', type=int, default=512)
    parser.add_argument('--labels', type=int, default=20000)
    parser.add_argument('--repeats', type=int, default=5)
    parser.add_argument('--keep', default=None)
    args = parser.parse_args()

    folder = args.keep or tempfile.mkdtemp(prefix='korvale-import-bench-')
    os.makedirs(folder, exist_ok=True)
    image = os.path.join(folder, 'labels_%d_%d.tif' % (args.size, args.labels))
    if not os.path.exists(image):
        print('making %s ...' % image, file=sys.stderr)
        make_image(image, args.size, args.labels)
    tiny = os.path.join(folder, 'tiny.tif')
    if not os.path.exists(tiny):
        tifffile.imwrite(tiny, np.ones((4, 4, 4), np.uint16), imagej=True,
                         metadata={'axes': 'ZYX', 'spacing': 1, 'unit': 'um'})
    out = os.path.join(folder, 'labels.Int')
    tiny_out = os.path.join(folder, 'tiny.Int')
    korvale = [args.korvale, 'import', '--force', '--quiet']

    with open(os.devnull, 'wb') as null:
        for _ in range(2):  # warm the page cache
            run(['cat', image], stdout=null)
        cat = [run(['cat', image], stdout=null)[0] for _ in range(args.repeats)]
        # /usr/bin/time's own start, taken off both sides below.
        start_cost = min(run(['true'])[0] for _ in range(args.repeats))
    imports = [run(korvale + [image, '--out', out]) for _ in range(args.repeats)]
    single = [run(korvale + ['--jobs', '1', image, '--out', out]) for _ in range(args.repeats)]
    own = max(run(korvale + [tiny, '--out', tiny_out])[1] for _ in range(3))
    start_only = min(run(korvale + [tiny, '--out', tiny_out])[0] for _ in range(args.repeats))

    load, skimage = [], []
    for _ in range(args.repeats):
        start = time.perf_counter()
        labels = tifffile.imread(image)
        load.append(time.perf_counter() - start)
        start = time.perf_counter()
        table = regionprops_table(labels, properties=('label', 'centroid', 'area'))
        skimage.append(time.perf_counter() - start)

    # The same crystals: korvale's centres are scikit-image's plus half a voxel.
    rows = []
    with open(out) as f:
        lines = f.read().splitlines()
    for line in lines[5:]:
        fields = line.split('\t')
        rows.append((int(fields[6]), float(fields[1]), float(fields[2]), float(fields[3])))
    assert len(rows) == len(table['label']), 'crystal counts differ'
    s = 2.5e-4
    worst = 0.0
    for (label, x, y, z), l, c0, c1, c2 in zip(rows, table['label'], table['centroid-0'],
                                                table['centroid-1'], table['centroid-2']):
        assert label == l
        worst = max(worst, abs(x - (c2 + 0.5) * s), abs(y - (c1 + 0.5) * s),
                    abs(z - (c0 + 0.5) * s))
    assert worst < 1e-8, 'centres differ by %g cm' % worst

    cat = [t - start_cost for t in cat]
    best_cat, med_cat = summary(cat)
    best_imp, med_imp = summary([t - start_cost for t, _, _ in imports])
    best_one, med_one = summary([t - start_cost for t, _, _ in single])
    cpu = min(c for _, _, c in imports)
    best_sk, med_sk = summary(skimage)
    best_load, _ = summary(load)
    peak = max(m for _, m, _ in imports)
    print('image: %s, %d^3 16-bit, %d labels, %.0f MiB; cores %d; load average %.1f'
          % (os.path.basename(image), args.size, len(rows), os.path.getsize(image) / 2 ** 20,
             os.cpu_count(), os.getloadavg()[0]))
    print('cat FILE > /dev/null        best %.3f s  median %.3f s' % (best_cat, med_cat))
    print('korvale import              best %.3f s  median %.3f s' % (best_imp, med_imp))
    print('korvale import --jobs 1     best %.3f s  median %.3f s' % (best_one, med_one))
    print('korvale import processor time (user + system, all threads) %.3f s' % cpu)
    print('tifffile.imread             best %.3f s' % best_load)
    print('skimage regionprops_table   best %.3f s  median %.3f s' % (best_sk, med_sk))
    print('korvale / cat               best %.2f  median %.2f' % (best_imp / best_cat,
                                                                   med_imp / med_cat))
    print('skimage / korvale           best %.1f  median %.1f' % (best_sk / best_imp,
                                                                  med_sk / med_imp))
    print('skimage / korvale --jobs 1  best %.1f  median %.1f' % (best_sk / best_one,
                                                                  med_sk / med_one))
    print('korvale import of a 4^3 image (the program\'s start and end) best %.3f s'
          % (start_only - start_cost))
    print('peak memory: import %.1f MiB, the program alone %.1f MiB, difference %.1f MiB'
          % (peak / 1024, own / 1024, (peak - own) / 1024))
    print('centres agree with scikit-image + half a voxel to %.1e cm' % worst)


if __name__ == '__main__':
    main()
