#!/usr/bin/env python3
"""Start-up time and peak memory of the viewer on the demo magazine: play runs and
a real window, with the 3D start-up steps' own share.

    bench/startup.py [BUILD_DIR] [--runs N]      defaults: build, 7 runs

Start-up: play runs that end at the menu (no display needed, sound off), each
with VELQ_TRACE=1, which makes the viewer report on standard error how long each
start-up step took, how much it raised the process's peak resident memory, and
the wall-clock time of the first frame it presented (the main menu's). The time
to the first frame is counted from just before the process is started; the table
gives the median of the runs. The 3D steps are the engine's start ("3d engine")
and the exit scene's hand ("3d model", "3d animation"); goal: under 20 ms and
under 8 MB together.

In a window: the same start in a real window (--window) under a private X server
(Xvfb, when installed), the splash window and all; the run is ended once its first
menu frame is shown, and its peak resident memory is read then. Goal: the first
menu frame within 2 times the play run's, peak memory under 48 MB. The play runs'
own peak at the first frame is given beside it.

Peak memory: the demo walk (the play run of tests/magazine/demo_walk.sh: the
menu, every topic, every article and every page), its maximum resident set as
the system counts it.

Figures are given as they are measured and as shares (the 3D steps' part of the
start-up time and of the walk's peak memory).
"""
import argparse
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

STEP = re.compile(r"^velq: start-up step '(.+)': ([0-9.]+) ms, peak memory \+(\d+) KB$")
FIRST_FRAME = re.compile(r"^velq: first frame presented at ([0-9.]+) s$")
THREE_D = ("3d engine", "3d model", "3d animation")


def velq_env():
    env = dict(os.environ, VELQ_TRACE="1", SDL_AUDIODRIVER="dummy")
    for name in ("DISPLAY", "WAYLAND_DISPLAY"):  # a play run needs no display
        env.pop(name, None)
    env["XDG_CONFIG_HOME"] = env.get("XDG_CONFIG_HOME_BENCH", "/nonexistent-velq-bench")
    return env


def read_trace(lines, started):
    """Seconds from `started` to the first frame, and {step: (ms, KB)}, from trace lines."""
    steps, first = {}, None
    for line in lines:
        m = STEP.match(line)
        if m:
            steps[m.group(1)] = (float(m.group(2)), int(m.group(3)))
        m = FIRST_FRAME.match(line)
        if m and first is None:
            first = float(m.group(1)) - started
    return first, steps


def start_once(velq, demo):
    """One start: seconds to the first frame, {step: (ms, KB)} and peak KB."""
    started = time.time()
    process = subprocess.Popen([velq, "--data", demo, "--nosound", "--play", "wait 1"], env=velq_env(),
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    stderr = process.stderr.read()
    _, status, usage = os.wait4(process.pid, 0)
    first, steps = read_trace(stderr.splitlines(), started)
    if os.waitstatus_to_exitcode(status) != 0 or first is None or not steps:
        sys.exit(f"startup.py: the play run did not report its start-up (status {status}):\n{stderr}")
    return first, steps, usage.ru_maxrss


def start_xvfb(work):
    """A private X server (as tests/e2e/xserver.bash starts it); (process, DISPLAY) or None."""
    if not shutil.which("Xvfb"):
        return None
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten",
                               "tcp", "-ac", "-noreset"], pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                              stderr=open(os.path.join(work, "xvfb.log"), "w"))
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        number = pipe.readline().strip()
    if not number:
        server.kill()
        return None
    return server, ":" + number


def window_once(velq, demo, display, work):
    """One start in a window: seconds to the first menu frame, {step: (ms, KB)}, peak KB."""
    env = velq_env()
    env["DISPLAY"] = display
    env["XDG_CONFIG_HOME"] = os.path.join(work, "config")  # no stored settings: the defaults
    started = time.time()
    process = subprocess.Popen([velq, "--data", demo, "--window", "--nosound"], env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    lines, deadline = [], time.time() + 120
    for line in process.stderr:
        lines.append(line.rstrip("\n"))
        if FIRST_FRAME.match(lines[-1]) or time.time() > deadline:
            break
    process.send_signal(signal.SIGTERM)  # a request to quit, handled like closing the window
    process.stderr.read()
    _, status, usage = os.wait4(process.pid, 0)
    first, steps = read_trace(lines, started)
    if first is None or not steps:
        sys.exit(f"startup.py: the window run did not report its start-up (status {status}):\n" + "\n".join(lines))
    return first, steps, usage.ru_maxrss


def walk_script(build, demo):
    """The demo walk's steps, as tests/magazine/demo_walk.sh builds them (without shots)."""
    listing = subprocess.run([os.path.join(build, "velq-lint"), "--list"], cwd=demo, capture_output=True,
                             text=True, check=True).stdout
    steps, previous = ["wait 5"], None
    for line in listing.splitlines():
        topic, _name, pages = line.split()
        if topic != previous:
            if previous is not None:
                steps += ["key Escape", "wait 5", "key Down", "wait 2"]
            steps.append("key Enter")
            previous = topic
        else:
            steps.append("key Down")
        steps.append("wait 30")
        for _ in range(2, int(pages) + 1):
            steps += ["key Right", "wait 30"]
    steps += ["key Escape", "wait 5", "key Escape"]
    return "; ".join(steps)


def walk_peak_kb(build, demo):
    process = subprocess.Popen([os.path.join(build, "velq"), "--data", demo, "--nosound", "--play",
                                walk_script(build, demo)], env=velq_env(), stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        sys.exit(f"startup.py: the demo walk ended with status {process.returncode}")
    return usage.ru_maxrss  # KB on Linux


def print_steps(title, runs):
    names = list(runs[0][1])
    step_ms = {n: statistics.median(r[1].get(n, (0, 0))[0] for r in runs) for n in names}
    step_kb = {n: statistics.median(r[1].get(n, (0, 0))[1] for r in runs) for n in names}
    print(title)
    print(f"{'start-up step':<22} {'ms':>8} {'peak +KB':>9}")
    for n in names:
        mark = "  (3D)" if n in THREE_D else ""
        print(f"{n:<22} {step_ms[n]:8.2f} {step_kb[n]:9.0f}{mark}")
    print()


def spread(values, scale=1.0):
    values = sorted(v * scale for v in values)
    return f"{statistics.median(values):8.1f}  ({values[0]:.1f} - {values[-1]:.1f})"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", nargs="?", default=os.path.join(os.path.dirname(__file__), "..", "build"))
    parser.add_argument("--runs", type=int, default=7)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    demo = os.path.join(build, "demo")
    velq = os.path.join(build, "velq")
    if not (os.access(velq, os.X_OK) and os.path.isdir(demo)):
        sys.exit(f"startup.py: no viewer or demo magazine in {build}")

    runs = [start_once(velq, demo) for _ in range(args.runs)]
    first = statistics.median(r[0] for r in runs) * 1000
    three_ms = statistics.median(sum(r[1].get(n, (0, 0))[0] for n in THREE_D) for r in runs)
    three_kb = statistics.median(sum(r[1].get(n, (0, 0))[1] for n in THREE_D) for r in runs)
    peak = walk_peak_kb(build, demo)
    print_steps(f"Start-up of {velq} on the demo magazine, median of {args.runs} play runs", runs)

    windows = []
    with tempfile.TemporaryDirectory(prefix="velq-startup-") as work:
        server = start_xvfb(work)
        if server:
            try:
                windows = [window_once(velq, demo, server[1], work) for _ in range(args.runs)]
            finally:
                server[0].terminate()
                server[0].wait()
    if windows:
        print_steps(f"The same in a window under Xvfb, median of {args.runs} runs", windows)

    print(f"{'':26}{'median':>8}  (min - max)")
    print(f"first menu frame, play run  {spread([r[0] for r in runs], 1000)} ms after the start")
    print(f"peak memory then, play run  {spread([r[2] for r in runs], 1 / 1024)} MB")
    if windows:
        window_first = statistics.median(r[0] for r in windows) * 1000
        print(f"first menu frame, window    {spread([r[0] for r in windows], 1000)} ms = "
              f"{window_first / first:.2f} times the play run's   (goal: within 2)")
        print(f"peak memory then, window    {spread([r[2] for r in windows], 1 / 1024)} MB   (goal: under 48 MB)")
    else:
        print("window: not measured (no Xvfb)")
    print(f"3D steps                  {three_ms:8.1f} ms = {three_ms / first:.3f} of the play run's start-up"
          "   (goal: under 20 ms)")
    print(f"demo walk's peak memory   {peak / 1024:8.1f} MB")
    print(f"3D steps' peak growth     {three_kb / 1024:8.1f} MB = {three_kb / peak:.3f} of it   (goal: under 8 MB)")


if __name__ == "__main__":
    main()
