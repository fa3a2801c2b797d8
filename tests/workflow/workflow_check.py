#!/usr/bin/env python3
"""The study workflow (workflow/Snakefile) on the bundled examples, run by
Snakemake with two cores as a user runs it:

- a folder of datasets runs one job per dataset and writes the summary table;
  an Integrate file that Korvale wrote itself is no dataset;
- a second run does nothing;
- a changed setting runs every dataset again;
- a run stopped by SIGTERM (a scheduler's time limit) leaves no report folder,
  so the dataset runs again;
- a sample sheet gives each dataset its settings and holes file, and a sheet
  naming a missing file is refused with its line.

    workflow_check.py KORVALE SNAKEFILE EXAMPLES_DIR
"""
import csv
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

korvale, snakefile, examples = (os.path.abspath(a) for a in sys.argv[1:4])
if shutil.which("snakemake") is None:
    print("snakemake is not installed (scripts/setup.sh installs it)", file=sys.stderr)
    sys.exit(77)

failures = []


def check(condition, what, detail=""):
    if not condition:
        failures.append(what + (f"\n{detail}" if detail else ""))
        print(f"FAILED: {what}", file=sys.stderr)
    return condition


work = tempfile.mkdtemp(prefix="korvale-workflow-")
data = os.path.join(work, "data")
os.mkdir(data)
for name in ("granite_prism.Int", "basalt_hull.Int"):
    shutil.copy(os.path.join(examples, name), data)
# A saved simulation beside the datasets: written by Korvale, so no dataset.
with open(os.path.join(data, "granite_prism_Sim_1.Int"), "w") as f:
    f.write("Korvale version 1.1.0 || Envelope output; Run number 1\nsimulation\n")


def write_config(path, extra="", **values):
    settings = values.pop("settings")
    with open(path, "w") as f:
        f.write(extra)
        for key, value in values.items():
            f.write(f"{key}: {value!r}\n" if isinstance(value, str) else f"{key}: {value}\n")
        f.write("settings:\n")
        for key, value in settings.items():
            f.write(f"  {key}: {value}\n")


def snakemake(config, *args, wait=True):
    command = ["snakemake", "-s", snakefile, "--configfile", config, "--cores", "2", *args,
               "--config", f"korvale={korvale}"]
    env = dict(os.environ, LC_ALL="C.UTF-8")
    if not wait:
        return subprocess.Popen(command, cwd=work, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True, env=env,
                                start_new_session=True)
    return subprocess.run(command, cwd=work, capture_output=True, text=True, env=env)


def planned(result):
    """Jobs per rule of a dry run (its job-stats table)."""
    jobs = {}
    for line in (result.stdout + result.stderr).splitlines():
        match = re.match(r"^(run|summary|import_source|all)\s+(\d+)\b", line)
        if match:
            jobs[match.group(1)] = int(match.group(2))
    return jobs


quick = {"numEnvelopeRuns": 9, "MCReps": 1000}
config = os.path.join(work, "study.yaml")
write_config(config, datasets=data, samples="", out="results", settings=quick)
results = os.path.join(work, "results")
summary = os.path.join(results, "summary.csv")
names = ["basalt_hull", "granite_prism"]
first = snakemake(config)
output = first.stdout + first.stderr
check(first.returncode == 0, "the study runs", output)
for name in names:
    folder = os.path.join(results, "datasets", name)
    check(os.path.isfile(os.path.join(folder, name + ".Korvale")), f"{name}'s results file", output)
    check("Calculations complete!" in open(os.path.join(results, "logs", name + ".log")).read(),
          f"{name}'s log is kept")
check(not os.path.exists(os.path.join(results, "datasets", "granite_prism_Sim_1")),
      "a simulation Korvale wrote is no dataset")
rows = list(csv.DictReader(open(summary))) if os.path.isfile(summary) else []
check(sorted(row.get("dataset", "") for row in rows) == [n + ".Int" for n in names],
      "the summary has one row per dataset", open(summary).read() if rows else output)
check(all(row.get("crystals_used", "NA") not in ("", "NA") for row in rows),
      "each row has the dataset's figures", str(rows[:1]))

stamps = {p: os.stat(os.path.join(results, "datasets", n, n + ".Korvale")).st_mtime_ns
          for n in names for p in [n]}
again = snakemake(config)
check(again.returncode == 0 and "Nothing to be done" in again.stdout + again.stderr,
      "a second run does nothing", again.stdout + again.stderr)
check(all(os.stat(os.path.join(results, "datasets", n, n + ".Korvale")).st_mtime_ns == stamps[n]
          for n in names), "a second run leaves every report as it was")

# ---- a changed setting runs every dataset again ----------------------------------
changed = os.path.join(work, "changed.yaml")
write_config(changed, datasets=data, samples="", out="results",
             settings=dict(quick, numEnvelopeRuns=19))
plan = snakemake(changed, "-n")
check(planned(plan).get("run") == 2, "a changed setting runs both datasets again",
      plan.stdout + plan.stderr)

# ---- SIGTERM during a run -------------------------------------------------------
long_config = os.path.join(work, "long.yaml")
write_config(long_config, datasets=data, samples="", out="results",
             settings=dict(quick, numEnvelopeRuns=5000))
log = os.path.join(results, "logs", "granite_prism.log")
job = snakemake(long_config, "results/datasets/granite_prism", wait=False)


def korvale_of(session):
    # The korvale process of the job: in the session started for snakemake.
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                argv = f.read().split(b"\0")
        except OSError:
            continue
        if int(fields[3]) == session and argv[0].decode() == korvale and b"run" in argv:
            return int(pid)
    return None


stopped = False
deadline = time.time() + 60
while time.time() < deadline and job.poll() is None:
    text = open(log).read() if os.path.exists(log) else ""
    pid = korvale_of(job.pid)
    if pid and "simulation" in text.lower():
        os.kill(pid, signal.SIGTERM)
        stopped = True
        break
    time.sleep(0.05)
try:
    job_output = job.communicate(timeout=60)[0]
except subprocess.TimeoutExpired:
    os.killpg(job.pid, signal.SIGKILL)
    job_output = job.communicate()[0]
if check(stopped, "the long run was found and stopped", job_output):
    check(job.returncode != 0, "snakemake reports the stopped job", job_output)
    check("the run was stopped" in open(log).read(), "the log says the run was stopped")
    check(not os.path.exists(os.path.join(results, "datasets", "granite_prism")),
          "a stopped run leaves no report folder")
    plan = snakemake(config, "-n")
    check(planned(plan).get("run") == 1, "the stopped dataset runs again (and only it)",
          plan.stdout + plan.stderr)
    check(planned(plan).get("summary") == 1, "and the summary is made again",
          plan.stdout + plan.stderr)

# ---- a sample sheet ----------------------------------------------------------------
holes = os.path.join(work, "sheet", "basalt_holes.Int")
os.makedirs(os.path.dirname(holes))
shutil.copy(os.path.join(examples, "basalt_hull.Int"), holes)
sheet = os.path.join(work, "sheet", "samples.csv")
with open(sheet, "w") as f:
    f.write("dataset,holes,settings\n")
    f.write(f"{data}/granite_prism.Int,,numEnvelopeRuns=3;seed=7\n")
    f.write(f"{data}/basalt_hull.Int,basalt_holes.Int,\n")
sheet_config = os.path.join(work, "sheet.yaml")
# Tiers by crystal count: basalt_hull has 300 crystals, granite_prism 400.
tiers = ("tiers:\n  - {crystals: 350, threads: 1, mem_mb: 100, runtime: 1}\n"
         "  - {crystals: 1000, threads: 2, mem_mb: 300, runtime: 7}\n")
write_config(sheet_config, extra=tiers, datasets="", samples=sheet, out="sheet-results",
             settings=quick)
plan = snakemake(sheet_config, "-n", "-p")
text = plan.stdout + plan.stderr
# Each job's resources and command, from its wildcards to its command's last line.
granite = re.search(r"name=granite_prism\n.*?\bmv ", text, re.S)
basalt = re.search(r"name=basalt_hull\n.*?\bmv ", text, re.S)
check(plan.returncode == 0 and granite and basalt, "the sample sheet's runs are planned", text)
if granite and basalt:
    check("--set numEnvelopeRuns=3" in granite.group(0) and "--set seed=7" in granite.group(0)
          and "--set MCReps=1000" in granite.group(0),
          "a dataset's settings of the sheet are on top of the study's", granite.group(0))
    check(f"--holes {holes}" in basalt.group(0) and "--holes" not in granite.group(0),
          "the sheet's holes file is the dataset's own", basalt.group(0))
    check("mem_mb=300" in granite.group(0) and "runtime=7" in granite.group(0)
          and "run --jobs 2 " in granite.group(0) and "mem_mb=100" in basalt.group(0)
          and "run --jobs 1 " in basalt.group(0),
          "a job asks for the threads, memory and time of its tier", text)

with open(sheet, "a") as f:
    f.write("missing.Int,,\n")
bad = snakemake(sheet_config, "-n")
check(bad.returncode != 0 and f"{sheet}, line 4" in bad.stdout + bad.stderr
      and "does not exist" in bad.stdout + bad.stderr,
      "a sheet naming a missing dataset is refused with its line", bad.stdout + bad.stderr)

shutil.rmtree(work)
if failures:
    print(f"workflow: {len(failures)} check(s) failed:\n" + "\n\n".join(failures), file=sys.stderr)
    sys.exit(1)
print("workflow: every check passed")
