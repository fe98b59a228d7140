#!/usr/bin/env python3
"""The 3D frame's figures, each as the lowest, median and highest of several runs:
the exit frame and the fill modes against llvmpipe and on one thread against all
(bench_exit, bench_raster), presenting in a window (bench/present.sh) and the start
in a window (bench/startup.py). Names the processor and gives the machine's load
before and after, since wall-time figures move with it.

    bench/frame_figures.py [BUILD_DIR] [--runs N]      defaults: build, 3 runs

A run of a benchmark program gives each row one speed (the ratio of the two
medians of its repetitions); the table here gives, per row, the lowest, median and
highest of those speeds over the runs.
"""
import argparse
import os
import re
import statistics
import subprocess
import sys

ROW = re.compile(r"^(.*?)\s+(BM_\S+)\s+(cpu|wall)\s+([0-9.e+-]+)\s+([0-9.e+-]+)")


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def processor():
    for line in subprocess.run(["lscpu"], capture_output=True, text=True).stdout.splitlines():
        if line.startswith("Model name:"):
            return line.split(":", 1)[1].strip()
    return "unknown"


def table_of(program, arguments):
    """{label: (clock, speed)} of one run of a benchmark program."""
    run = subprocess.run([program] + arguments, capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit(f"frame_figures.py: {program} failed:\n{run.stdout}\n{run.stderr}")
    rows, in_table = {}, False
    for line in run.stdout.splitlines():
        if line.startswith("case "):
            in_table = True
            continue
        m = ROW.match(line) if in_table else None
        if m:
            rows[m.group(1).strip()] = (m.group(3), float(m.group(4)))
    return rows


def print_spread(title, runs):
    print(f"\n{title}")
    print(f"{'row':<60} {'clock':>5} {'min':>8} {'median':>8} {'max':>8}")
    for label, (clock, _) in runs[0].items():
        speeds = sorted(r[label][1] for r in runs if label in r)
        print(f"{label:<60} {clock:>5} {speeds[0]:8.3g} {statistics.median(speeds):8.3g} {speeds[-1]:8.3g}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", nargs="?", default=os.path.join(os.path.dirname(__file__), "..", "build"))
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    here = os.path.dirname(os.path.abspath(__file__))
    print(f"processor: {processor()}, {os.cpu_count()} processors; load before: {load()}")

    exit_runs = [table_of(os.path.join(build, "bench", "bench_exit"), []) for _ in range(args.runs)]
    print_spread(f"bench_exit, {args.runs} runs", exit_runs)
    raster_runs = [table_of(os.path.join(build, "bench", "bench_raster"),
                            ["--benchmark_filter=BM_Fill/[0-4]/|BM_FillThreads|BM_Llvmpipe|BM_Memcpy"])
                   for _ in range(args.runs)]
    print_spread(f"bench_raster (the modes llvmpipe has), {args.runs} runs", raster_runs)
    sys.stdout.flush()

    print()
    subprocess.run([os.path.join(here, "present.sh"), build, "5", str(args.runs)], check=True)
    print()
    subprocess.run([sys.executable, os.path.join(here, "startup.py"), build, "--runs", str(2 * args.runs + 1)],
                   check=True)
    print(f"\nload after: {load()}")


if __name__ == "__main__":
    main()
