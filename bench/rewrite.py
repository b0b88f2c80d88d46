#!/usr/bin/env python3
"""The PlateNames rewrite on configuration files of 10 KB, 1 MB and 10 MB against a Python script.

The files hold a few settings and a PlateNames line of 100, 10,000 and 100,000 entries of about
100 bytes each, in no order, two of them withdrawn plates. The wizard's side runs
build-bench/bench_rewrite: the final operation of a run with three plates ticked, as the wizard
performs it (read, rewrite, the update log with the whole file before and after, the file replaced
in one step after a flush to the disk). The baseline is bench/platenames.py, the same merge as a
plain Python 3 program would do it on the bytes, with the same log and the same atomic write. Both
time the operation itself, from reading the file to the replaced file, without their start-up, and
empty the disk's queue before they start the clock; peak memory is each process's whole resident
peak. `cp` of the same file is printed beside them.
They run alternately. The wizard must take no more than the script's time at every size, with no
more peak memory; a real file is a few kilobytes, and the 1 MB and 10 MB rows keep its growth
honest.

usage: bench/rewrite.py [--runs N]
"""
import argparse
import json
import os
import random
import sys
from pathlib import Path

import benchlib

MEMORY_TARGET = 1.0
# Entries of the PlateNames line, the file's size, the highest time ratio wizard/script, and how
# many times --runs to run: at 10 KB both sides spend most of their few milliseconds waiting for
# the disk flush, whose time comes in steps of a few milliseconds, so the medians need more runs.
SIZES = ((100, "10 KB", 1.0, 5), (10_000, "1 MB", 1.0, 1), (100_000, "10 MB", 1.0, 1))
SCRIPT = Path(__file__).resolve().parent / "platenames.py"
WITHDRAWN = tuple(json.loads((benchlib.ROOT / "autotests" / "facts.json").read_text(
    encoding="utf-8"))["withdrawnEnableTexts"])


def config_file(entries):
    """A configuration file whose PlateNames line lists `entries` entries of 100 bytes or so."""
    names = [f"X{i:06d} - Plate definition of the benchmarks, entry {i:06d}/Manifold KR/"
             f"X{i:06d}-0201.PlateDefinition" for i in range(entries - len(WITHDRAWN))]
    names += WITHDRAWN
    random.Random(entries).shuffle(names)
    return (b"[General]\r\nLanguage=en\r\nLastFolder=C:\\Data\\Runs\r\n"
            + b"PlateNames=" + ",".join(names).encode() + b"\r\n"
            + b"[Window]\r\nGeometry=0,0,1280,1024\r\n")


def wizard(config, work, environment):
    output, peak = benchlib.run_reporting([benchlib.program("bench_rewrite"), str(config), "1"],
                                          cwd=work, env=environment)
    return json.loads(output)[0], peak


def script(config, work):
    copy = work / "VEXA2.ini"
    copy.write_bytes(config.read_bytes())
    log = work / "script_updateLog.log"
    output, peak = benchlib.run_reporting([sys.executable, str(SCRIPT), str(copy), str(log)],
                                          cwd=work)
    copy.unlink()
    log.unlink()
    return json.loads(output)[0], peak


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=10)
    args = parser.parse_args()

    benchlib.build()
    scratch = benchlib.scratch_dir("bench-rewrite-")
    rows = []
    try:
        environment = dict(os.environ, TMPDIR=str(scratch))
        work = scratch / "work"
        work.mkdir()
        for entries, label, time_target, runs_factor in SIZES:
            config = scratch / f"VEXA2-{entries}.ini"
            config.write_bytes(config_file(entries))
            copy = scratch / "copy.ini"
            figures = {"wizard": [], "wizard peak": [], "script": [], "script peak": [], "cp": []}
            for run in range(-1, args.runs * runs_factor):
                wizard_ms, wizard_peak = wizard(config, work, environment)
                script_ms, script_peak = script(config, work)
                cp_ms = benchlib.time_command(["cp", str(config), str(copy)]) * 1000
                copy.unlink()
                if run >= 0:
                    for name, value in (("wizard", wizard_ms), ("wizard peak", wizard_peak),
                                        ("script", script_ms), ("script peak", script_peak),
                                        ("cp", cp_ms)):
                        figures[name].append(value)
            rows.append((label, entries, config.stat().st_size, time_target,
                         {name: benchlib.median(values) for name, values in figures.items()}))
    finally:
        benchlib.remove(scratch)

    print(f"PlateNames rewrite with its update log against the same merge as a Python script, "
          f"{args.runs} alternating runs each, {args.runs * SIZES[0][3]} at 10 KB (medians)")
    print(f"{'file':>6} {'entries':>8} {'wizard':>10} {'script':>10} {'cp':>9}"
          f" {'wizard/script':>14} {'target':>7} {'wizard peak':>12} {'script peak':>12}"
          f" {'peak ratio':>11}  verdict")
    met = True
    for label, entries, _, time_target, m in rows:
        time_ratio = m["wizard"] / m["script"]
        memory_ratio = m["wizard peak"] / m["script peak"]
        row_met = time_ratio <= time_target and memory_ratio <= MEMORY_TARGET
        met = met and row_met
        print(f"{label:>6} {entries:8} {m['wizard']:7.1f} ms {m['script']:7.1f} ms"
              f" {m['cp']:6.1f} ms {time_ratio:14.3f} {time_target:7.1f}"
              f" {m['wizard peak'] / 1024:8.1f} MiB {m['script peak'] / 1024:8.1f} MiB"
              f" {memory_ratio:11.3f}  {'meets' if row_met else 'MISSES'}")
    print(f"time ratio wizard/script at most 1.0 and peak memory ratio at most {MEMORY_TARGET} at "
          f"every size: {'meets' if met else 'MISSES'}")
    for (label_a, _, size_a, _, a), (label_b, _, size_b, _, b) in zip(rows, rows[1:]):
        print(f"growth {label_a} -> {label_b}: file x{size_b / size_a:.0f}, "
              f"wizard x{b['wizard'] / a['wizard']:.1f}, script x{b['script'] / a['script']:.1f}, "
              f"cp x{b['cp'] / a['cp']:.1f}")


if __name__ == "__main__":
    main()
