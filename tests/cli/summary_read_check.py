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
    # The user's settings store stays out of it.
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(tmp, "config"))
    # A dataset among the inputs is analysed first (a copy, in the temporary
    # folder), so that the table holds the results of a fresh run.
    results = []
    for path in inputs:
        if path.endswith(".Int"):
            copy = os.path.join(tmp, os.path.basename(path))
            shutil.copyfile(path, copy)
            subprocess.run([korvale, "run", "--quiet", "--set", "numEnvelopeRuns=9", copy],
                           check=True, stdout=subprocess.DEVNULL, env=env)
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
        # A fresh run wrote its global tests beside its results: every curve
        # of the first row has its p-values; a row without them says why.
        for curve in ("L", "Lgd", "PCF", "PCFgd", "MCF", "MCF3", "MCFgd", "MCF3gd"):
            for test in ("erl", "dclf"):
                p = t[f"{curve}_{test}_p"].iloc[0]
                assert 0 < p <= 1, (curve, test, p)
        assert math.isnan(t["global_tests_note"].iloc[0]), t["global_tests_note"].iloc[0]
        assert t["global_tests_note"].iloc[1:].notna().all(), t["global_tests_note"]
    out = os.path.join(tmp, "table.json")
    subprocess.run([korvale, "summary", *results, "--out", out], check=True)
    j = pd.read_json(out)
    assert len(j) == len(results) and j.columns[0] == "dataset", j
print("summary tables read by pandas:", len(results), "rows")
