#!/usr/bin/env python3
"""Start-up to first frame and peak memory of the wizard against a baseline application.

Both programs are built in build-bench/ from this tree: the wizard's own main() and compiled scene,
and a bare QGuiApplication loading a compiled Window whose Controls 2 StackView shows a first page
of a few Controls 1 items. Each is linked with a hook that ends the process at its first presented
frame, so the process's run time is its time to first frame and its peak resident size what it took
to get there. The two run alternately, after warm-up runs that fill the QML disk cache as any
second start would find it.

usage: bench/startup.py [--runs N] [--platform offscreen|xcb | --windows]
  offscreen (default) renders with Qt Quick's software renderer and needs no display; xcb uses
  $DISPLAY, or a virtual one through xvfb-run when there is none.
  --windows cross-builds both programs with the Windows toolchain (statically, as the wizard's
  Windows executable is built) into build-bench-windows/ and runs them under Wine, in a scratch
  prefix with one wineserver for the whole measurement, on $DISPLAY or a virtual one.
"""
import argparse
import contextlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

import benchlib

TIME_TARGET = 1.1
MEMORY_TARGET = 1.2

WINDOWS_BUILD_DIR = Path(os.environ.get("BENCH_WINDOWS_BUILD_DIR",
                                        benchlib.ROOT / "build-bench-windows"))
# The wizard's Windows executable as scripts/build-windows.sh builds it.
WINDOWS_WIZARD_EXE = benchlib.ROOT / "build-windows" / "src" / "vexa-plate-importer.exe"
# The warm-up runs compare the peak that the program reads for itself with the one that waiting
# for the process reports; they differ by the pages touched on the way out and by the kernel's
# lagging per-thread counters.
PEAK_TOLERANCE = 0.05


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=30)
    target = parser.add_mutually_exclusive_group()
    target.add_argument("--platform", choices=("offscreen", "xcb"), default="offscreen")
    target.add_argument("--windows", action="store_true",
                        help="the Windows build under Wine (Qt's windows platform)")
    args = parser.parse_args()

    if (args.windows or args.platform == "xcb") and not os.environ.get("DISPLAY"):
        if not shutil.which("xvfb-run"):
            sys.exit(f"{'--windows' if args.windows else '--platform xcb'} needs $DISPLAY or "
                     "xvfb-run")
        os.execvp("xvfb-run", ["xvfb-run", "--auto-servernum",
                               "--server-args=-screen 0 1280x1024x24 -nolisten tcp",
                               sys.executable, *sys.argv])

    if args.windows:
        programs = build_windows()
    else:
        benchlib.build()

    scratch = benchlib.scratch_dir("bench-startup-")
    if not args.windows:
        programs = {name: [benchlib.installed(f"bench_firstframe_{name}", scratch)]
                    for name in ("baseline", "wizard")}
    environment = dict(os.environ)
    environment.update(
        HOME=str(scratch), XDG_CACHE_HOME=str(scratch / "cache"),
        XDG_CONFIG_HOME=str(scratch / "config"), XDG_RUNTIME_DIR=str(scratch / "runtime"),
        WINEPREFIX=str(scratch / "wine"))
    (scratch / "runtime").mkdir(mode=0o700)
    if args.windows:
        # Qt's windows platform, which is the only one the static build has.
        environment.pop("QT_QPA_PLATFORM", None)
        environment.pop("QT_QUICK_BACKEND", None)
        environment.update(WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
    elif args.platform == "offscreen":
        environment.update(QT_QPA_PLATFORM="offscreen", QT_QUICK_BACKEND="software")
    else:
        environment.update(QT_QPA_PLATFORM="xcb")
        environment.pop("QT_QUICK_BACKEND", None)

    times = {name: [] for name in programs}
    memory = {name: [] for name in programs}
    try:
        with wine_session(environment) if args.windows else contextlib.nullcontext():
            for run in range(-3, args.runs):
                # Alternate the order so that neither always runs on a warmer machine.
                order = ["baseline", "wizard"] if run % 2 == 0 else ["wizard", "baseline"]
                for name in order:
                    # The wizard writes its update log into the folder it starts in.
                    if run < 0:
                        warm_up(name, programs[name], environment, scratch)
                        continue
                    elapsed, peak_kib, status = benchlib.run_measured(
                        programs[name], env=environment, cwd=scratch)
                    if status != 0:
                        sys.exit(f"{name} ended with {status} before its first frame")
                    times[name].append(elapsed)
                    memory[name].append(peak_kib)
    finally:
        benchlib.remove(scratch)

    time_ratio = benchlib.median(times["wizard"]) / benchlib.median(times["baseline"])
    memory_ratio = benchlib.median(memory["wizard"]) / benchlib.median(memory["baseline"])
    if args.windows:
        where = f"Windows build under {wine_version()} (Qt's windows platform)"
    else:
        where = f"platform {args.platform}"
    print(f"Start-up to first frame, {args.runs} alternating runs each, {where}")
    print(f"{'':10}{'first frame (median)':>22}{'+/-':>7}{'peak RSS (median)':>20}")
    for name in programs:
        print(f"{name:10}{benchlib.median(times[name]) * 1000:19.1f} ms"
              f"{benchlib.spread(times[name]) * 100:6.0f}%"
              f"{benchlib.median(memory[name]) / 1024:17.1f} MiB")
    print(f"ratio time   wizard/baseline = {time_ratio:.2f} (target <= {TIME_TARGET}: "
          f"{benchlib.verdict(time_ratio, TIME_TARGET)})")
    print(f"ratio memory wizard/baseline = {memory_ratio:.2f} (target <= {MEMORY_TARGET}: "
          f"{benchlib.verdict(memory_ratio, MEMORY_TARGET)})")
    if args.windows:
        print_sizes()


def build_windows():
    """Cross-builds the two programs; returns their commands."""
    # The scripts' own answer to where the toolchain is and whether it is finished.
    toolchain = subprocess.run(["bash", str(benchlib.ROOT / "scripts" / "windows-toolchain.sh")],
                               capture_output=True, text=True)
    if toolchain.returncode != 0:
        sys.exit(f"No Windows toolchain in {toolchain.stdout.strip()}: "
                 "run scripts/build-windows-toolchain.sh first.")
    for tool in ("wine", "wineserver"):
        if not shutil.which(tool):
            sys.exit(f"--windows needs {tool}")
    # As scripts/build-windows.sh builds the wizard's executable: Release, and the toolchain named
    # in the environment, where CMake's own test projects see it too.
    os.environ["PLATEIMPORTER_WINDOWS_TOOLCHAIN"] = toolchain.stdout.strip()
    benchlib.build(WINDOWS_BUILD_DIR, [
        f"-DCMAKE_TOOLCHAIN_FILE={benchlib.ROOT / 'cmake' / 'windows-toolchain.cmake'}",
        "-DCMAKE_BUILD_TYPE=Release"])
    return {name: ["wine", str(WINDOWS_BUILD_DIR / f"bench_firstframe_{name}.exe")]
            for name in ("baseline", "wizard")}


@contextlib.contextmanager
def wine_session(environment):
    """The scratch prefix of environment's WINEPREFIX, made once, with a wineserver that stays for
    the whole measurement: without -p the server and the prefix's services (explorer's desktop
    among them) would end after each run and start again with the next, a cost that belongs to
    Wine's start and not to either program's."""
    Path(environment["WINEPREFIX"]).mkdir()
    quiet = dict(env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if subprocess.run(["wineserver", "-p"], **quiet).returncode != 0:
        sys.exit("wineserver -p failed")
    try:
        if subprocess.run(["wine", "wineboot", "-i"], **quiet).returncode != 0:
            sys.exit("wine wineboot -i failed in a fresh prefix")
        yield
    finally:
        subprocess.run(["wineserver", "-k"], **quiet)
        # Only once the server is gone may its prefix be removed.
        subprocess.run(["wineserver", "-w"], **quiet)


def warm_up(name, command, environment, cwd):
    """A run that is not counted. The program also prints the peak resident size it reads for
    itself just before it ends, which must match what waiting for the process started reports: else
    that process is not the program (a launcher that hands it on), and its figures would not be the
    program's."""
    with tempfile.TemporaryFile() as output:
        process = subprocess.Popen(command, stdout=output, stderr=subprocess.DEVNULL,
                                   env=dict(environment, BENCH_REPORT_PEAK="1"), cwd=cwd)
        _, status, usage = os.wait4(process.pid, 0)
        process.returncode = os.waitstatus_to_exitcode(status)
        output.seek(0)
        printed = output.read().decode(errors="replace")
    if process.returncode != 0:
        sys.exit(f"{name} ended with {process.returncode} before its first frame")
    reported = re.search(r"^peak-kib (\d+)\r?$", printed, re.MULTILINE)
    if not reported:
        sys.exit(f"{name} did not report its own peak at its first frame (it printed "
                 f"{printed!r}); the process waited for is not the program")
    own_kib = int(reported[1])
    if abs(usage.ru_maxrss - own_kib) > PEAK_TOLERANCE * own_kib:
        sys.exit(f"{name}: the process waited for peaked at {usage.ru_maxrss} KiB, the program "
                 f"itself at {own_kib} KiB; the process waited for is not the program")


def wine_version():
    result = subprocess.run(["wine", "--version"], stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True)
    return result.stdout.strip() or "Wine"


def print_sizes():
    """The executables' sizes, the wizard's as the Windows build has it and as this build made it
    (the same target, type and toolchain)."""
    print("Executable size (bytes)")
    executables = [
        WINDOWS_WIZARD_EXE,
        WINDOWS_BUILD_DIR / "src" / "vexa-plate-importer.exe",
        WINDOWS_BUILD_DIR / "bench_firstframe_wizard.exe",
        WINDOWS_BUILD_DIR / "bench_firstframe_baseline.exe",
    ]
    for path in executables:
        try:
            shown = path.relative_to(benchlib.ROOT)
        except ValueError:
            shown = path
        if path.exists():
            size = path.stat().st_size
            print(f"  {str(shown):50}{size:>11} ({size / 2**20:.1f} MiB)")
        else:
            print(f"  {str(shown):50}not built (scripts/build-windows.sh builds it)")


if __name__ == "__main__":
    main()
