#!/usr/bin/env python3
"""The PlateNames rewrite on configuration files of 10 KB, 1 MB and 10 MB against cp.

The files hold a few settings and a PlateNames line of 100, 10,000 and 100,000 entries of about
100 bytes each, in no order, two of them withdrawn plates. The wizard's side runs
build-bench/bench_rewrite: the final operation of a run with three plates ticked, as the wizard
performs it (read, rewrite, write the file in one step, and the update log with the file's content
before and after, as the log requires); the same without the update log is printed beside it. The
baseline is `cp` of the same file on the same file system, reading and writing it once. They run
alternately; the ratio must stay at most 3 at every size, and grow no faster than the file.

usage: bench/rewrite.py [--runs N]
"""
import argparse
import json
import os
import random
import subprocess
import sys

import benchlib

TARGET = 3.0
SIZES = ((100, "10 KB"), (10_000, "1 MB"), (100_000, "10 MB"))
WITHDRAWN = ("R27V-02 - Plate for Budding Cells/Manifold KR/R27V-02-0201.PlateDefinition",
             "G27S-01 - Plate for Algal Cells/Manifold KR/G27S-01-0201.PlateDefinition")


def config_file(entries):
    """A configuration file whose PlateNames line lists `entries` entries of 100 bytes or so."""
    names = [f"X{i:06d} - Plate definition of the benchmarks, entry {i:06d}/Manifold KR/"
             f"X{i:06d}-0201.PlateDefinition" for i in range(entries - len(WITHDRAWN))]
    names += WITHDRAWN
    random.Random(entries).shuffle(names)
    return (b"[General]\r\nLanguage=en\r\nLastFolder=C:\\Data\\Runs\r\n"
            + b"PlateNames=" + ",".join(names).encode() + b"\r\n"
            + b"[Window]\r\nGeometry=0,0,1280,1024\r\n")


def rewrite_ms(config, work, environment, *options):
    result = subprocess.run([benchlib.program("bench_rewrite"), str(config), "1", *options],
                            cwd=work, env=environment, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)
    if result.returncode != 0:
        sys.exit(f"the rewrite failed: {result.stderr}")
    return json.loads(result.stdout)[0]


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
        for entries, label in SIZES:
            config = scratch / f"VEXA2-{entries}.ini"
            config.write_bytes(config_file(entries))
            copy = scratch / "copy.ini"
            wizard, without_log, baseline = [], [], []
            for run in range(-1, args.runs):
                figures = (rewrite_ms(config, work, environment),
                           rewrite_ms(config, work, environment, "--without-log"),
                           benchlib.time_command(["cp", str(config), str(copy)]) * 1000)
                copy.unlink()
                if run >= 0:
                    wizard.append(figures[0])
                    without_log.append(figures[1])
                    baseline.append(figures[2])
            rows.append((label, entries, config.stat().st_size, benchlib.median(wizard),
                         benchlib.median(without_log), benchlib.median(baseline)))
    finally:
        benchlib.remove(scratch)

    print(f"PlateNames rewrite against cp of the same file, {args.runs} alternating runs each")
    print(f"{'file':>6} {'entries':>8} {'wizard':>10} {'without log':>12} {'cp':>9}"
          f" {'wizard/cp':>10} {'no log/cp':>10}")
    worst = 0.0
    for label, entries, size, wizard, without_log, baseline in rows:
        ratio = wizard / baseline
        worst = max(worst, ratio)
        print(f"{label:>6} {entries:8} {wizard:7.2f} ms {without_log:9.2f} ms {baseline:6.2f} ms"
              f" {ratio:10.2f} {without_log / baseline:10.2f}")
    print(f"highest ratio wizard/cp = {worst:.2f} (target <= {TARGET} at every size: "
          f"{benchlib.verdict(worst, TARGET)})")
    for (label_a, _, size_a, wizard_a, _, cp_a), (label_b, _, size_b, wizard_b, _, cp_b) in zip(
            rows, rows[1:]):
        print(f"growth {label_a} -> {label_b}: file x{size_b / size_a:.0f}, "
              f"wizard x{wizard_b / wizard_a:.1f}, cp x{cp_b / cp_a:.1f}")


if __name__ == "__main__":
    main()
