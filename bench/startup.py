#!/usr/bin/env python3
"""Start-up to first frame and peak memory of the wizard against a baseline application.

Both programs are built in build-bench/ from this tree: the wizard's own main() and compiled scene,
and a bare QGuiApplication loading a compiled Window whose Controls 2 StackView shows a first page
of a few Controls 1 items. Each is linked with a hook that ends the process at its first presented
frame, so the process's run time is its time to first frame and its peak resident size what it took
to get there. The two run alternately, after warm-up runs that fill the QML disk cache as any
second start would find it.

usage: bench/startup.py [--runs N] [--platform offscreen|xcb]
  offscreen (default) renders with Qt Quick's software renderer and needs no display; xcb uses
  $DISPLAY, or a virtual one through xvfb-run when there is none.
"""
import argparse
import os
import shutil
import sys

import benchlib

TIME_TARGET = 1.3
MEMORY_TARGET = 1.2


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=30)
    parser.add_argument("--platform", choices=("offscreen", "xcb"), default="offscreen")
    args = parser.parse_args()

    if args.platform == "xcb" and not os.environ.get("DISPLAY"):
        if not shutil.which("xvfb-run"):
            sys.exit("--platform xcb needs $DISPLAY or xvfb-run")
        os.execvp("xvfb-run", ["xvfb-run", "--auto-servernum",
                               "--server-args=-screen 0 1280x1024x24 -nolisten tcp",
                               sys.executable, *sys.argv])

    benchlib.build()
    scratch = benchlib.scratch_dir("bench-startup-")
    environment = dict(os.environ)
    environment.update(
        HOME=str(scratch), XDG_CACHE_HOME=str(scratch / "cache"),
        XDG_CONFIG_HOME=str(scratch / "config"), XDG_RUNTIME_DIR=str(scratch / "runtime"),
        WINEPREFIX=str(scratch / "wine"))
    (scratch / "runtime").mkdir(mode=0o700)
    if args.platform == "offscreen":
        environment.update(QT_QPA_PLATFORM="offscreen", QT_QUICK_BACKEND="software")
    else:
        environment.update(QT_QPA_PLATFORM="xcb")
        environment.pop("QT_QUICK_BACKEND", None)

    programs = {"baseline": benchlib.program("bench_firstframe_baseline"),
                "wizard": benchlib.program("bench_firstframe_wizard")}
    times = {name: [] for name in programs}
    memory = {name: [] for name in programs}
    try:
        for run in range(-3, args.runs):
            # Alternate the order so that neither always runs on a warmer machine.
            order = ["baseline", "wizard"] if run % 2 == 0 else ["wizard", "baseline"]
            for name in order:
                # The wizard writes its update log into the folder it starts in.
                elapsed, peak_kib, status = benchlib.run_measured(
                    [programs[name]], env=environment, cwd=scratch)
                if status != 0:
                    sys.exit(f"{name} ended with {status} before its first frame")
                if run >= 0:
                    times[name].append(elapsed)
                    memory[name].append(peak_kib)
    finally:
        benchlib.remove(scratch)

    time_ratio = benchlib.median(times["wizard"]) / benchlib.median(times["baseline"])
    memory_ratio = benchlib.median(memory["wizard"]) / benchlib.median(memory["baseline"])
    print(f"Start-up to first frame, {args.runs} alternating runs each, platform {args.platform}")
    print(f"{'':10}{'first frame (median)':>22}{'+/-':>7}{'peak RSS (median)':>20}")
    for name in programs:
        print(f"{name:10}{benchlib.median(times[name]) * 1000:19.1f} ms"
              f"{benchlib.spread(times[name]) * 100:6.0f}%"
              f"{benchlib.median(memory[name]) / 1024:17.1f} MiB")
    print(f"ratio time   wizard/baseline = {time_ratio:.2f} (target <= {TIME_TARGET}: "
          f"{benchlib.verdict(time_ratio, TIME_TARGET)})")
    print(f"ratio memory wizard/baseline = {memory_ratio:.2f} (target <= {MEMORY_TARGET}: "
          f"{benchlib.verdict(memory_ratio, MEMORY_TARGET)})")


if __name__ == "__main__":
    main()
