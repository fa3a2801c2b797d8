#!/usr/bin/env python3
"""The summary table reads in one line with pandas: one row per results file,
numbers as numbers, NA as missing, the verdict columns as words."""
import math
import os
import shutil
import subprocess
import sys
import tempfile

import pandas as pd

korvale, *inputs = sys.argv[1:]
with tempfile.TemporaryDirectory() as tmp:
    # A dataset among the inputs is analysed first (a copy, in the temporary
    # folder), so that the table holds the results of a fresh run.
    results = []
    for path in inputs:
        if path.endswith(".Int"):
            copy = os.path.join(tmp, os.path.basename(path))
            shutil.copyfile(path, copy)
            subprocess.run([korvale, "run", "--quiet", "--set", "numEnvelopeRuns=9", copy],
                           check=True, stdout=subprocess.DEVNULL)
            path = copy[:-len(".Int")] + ".Korvale"
        results.append(path)
    for ext, sep in ((".csv", ","), (".tsv", "\t")):
        out = os.path.join(tmp, "table" + ext)
        subprocess.run([korvale, "summary", *results, "--out", out], check=True)
        t = pd.read_csv(out, sep=sep)
        assert len(t) == len(results), t
        assert list(t.columns[:6]) == ["dataset", "results", "crystals_used", "volume",
                                       "intensity", "volume_fraction"], list(t.columns)
        assert t["crystals_used"].dtype.kind == "i", t["crystals_used"].dtype
        assert t["mean_radius"].dtype.kind == "f", t["mean_radius"].dtype
        for column in (c for c in t.columns if c.endswith("_verdict")):
            assert set(t[column].dropna()) <= {"below", "inside", "above"}, column
        assert math.isnan(t["L_erl_p"].iloc[0]) or 0 < t["L_erl_p"].iloc[0] <= 1
    out = os.path.join(tmp, "table.json")
    subprocess.run([korvale, "summary", *results, "--out", out], check=True)
    j = pd.read_json(out)
    assert len(j) == len(results) and j.columns[0] == "dataset", j
print("summary tables read by pandas:", len(results), "rows")
