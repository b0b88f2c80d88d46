#!/usr/bin/env python3
"""A whole import against cp of the same bytes.

The wizard's side runs build-bench/bench_import: one import as the pages drive it (the upgrade of
the nine user guides and the replacement package, then three ticked packages, then the
PlateNames rewrite), from a payload with the sizes of the asset table embedded like the wizard's
own, into a fresh installation in a Wine prefix, writing its update log. Its time beyond the
mandated pauses is its total time minus the three pauses as they happened (from a finished file
to the timer's tick); how late the timer fired is printed beside it. The baseline is one `cp -r`
of the same thirteen files and the same configuration file into an empty folder of the same shape
on the same file system. The two run alternately.

usage: bench/import.py [--runs N]
"""
import argparse
import json
import os
import shutil
import subprocess
import sys

import benchlib

TARGET = 2.0
PAUSES_MS = 3 * 300

# The configuration file an import finds: a few settings and a PlateNames line that lists a withdrawn
# plate.
WITHDRAWN_TEXT = json.loads((benchlib.ROOT / "autotests" / "facts.json").read_text(
    encoding="utf-8"))["withdrawnEnableTexts"][0]
CONFIG = (b"[General]\r\nLanguage=en\r\nLastFolder=C:\\Data\\Runs\r\n"
          b"PlateNames=Standard 96 Well/Manifold KR/Std96.PlateDefinition,"
          + WITHDRAWN_TEXT.encode() + b"\r\n"
          b"[Window]\r\nGeometry=0,0,1280,1024\r\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=15)
    args = parser.parse_args()

    benchlib.build()
    payload = benchlib.BUILD_DIR / "payload" / "assets"
    scratch = benchlib.scratch_dir("bench-import-")
    try:
        # The same bytes laid out as the wizard leaves them, for cp to copy.
        stage = scratch / "stage"
        for source, folder in (("UserManuals", "Help"), ("PlateDefinitions", "Plates")):
            shutil.copytree(payload / source, stage / folder)
        (stage / "VEXA2.ini").write_bytes(CONFIG)
        config = scratch / "VEXA2.ini"
        config.write_bytes(CONFIG)
        copied = sum(f.stat().st_size for f in stage.rglob("*") if f.is_file())
        importer = benchlib.installed("bench_import", scratch)

        environment = dict(os.environ, TMPDIR=str(scratch))
        beyond, beyond_nominal, late, copy = [], [], [], []
        for run in range(-2, args.runs):
            work = scratch / f"run{run + 2}"
            work.mkdir()
            destination = scratch / f"copy{run + 2}"
            for folder in ("Help", "Plates"):
                (destination / folder).mkdir(parents=True)

            result = subprocess.run([importer, str(config)], cwd=work,
                                    env=environment, stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE, text=True)
            if result.returncode != 0:
                sys.exit(f"the import did not complete: {result.stdout}{result.stderr}")
            figures = json.loads(result.stdout)
            elapsed = benchlib.time_command(["cp", "-r", f"{stage}/.", str(destination)])
            if run >= 0:
                pauses = figures["pauses_ms"]
                beyond.append((figures["total_ms"] - sum(pauses)) / 1000)
                beyond_nominal.append((figures["total_ms"] - PAUSES_MS) / 1000)
                late.append((sum(pauses) - PAUSES_MS) / len(pauses))
                copy.append(elapsed)
            benchlib.remove(work)
            benchlib.remove(destination)
    finally:
        benchlib.remove(scratch)

    wizard = benchlib.median(beyond)
    baseline = benchlib.median(copy)
    print(f"Whole import ({copied / 1e6:.1f} MB in 13 files and the configuration file), "
          f"{args.runs} alternating runs each")
    print(f"wizard, total minus its three pauses  {wizard * 1000:8.1f} ms"
          f"  +/-{benchlib.spread(beyond) * 100:.0f}%")
    print(f"cp -r of the same bytes               {baseline * 1000:8.1f} ms"
          f"  +/-{benchlib.spread(copy) * 100:.0f}%")
    ratio = wizard / baseline
    print(f"ratio wizard beyond its pauses / cp = {ratio:.2f} (target <= {TARGET}: "
          f"{benchlib.verdict(ratio, TARGET)})")
    nominal = benchlib.median(beyond_nominal)
    print(f"the pause timer fired {benchlib.median(late):.1f} ms late per pause (median); counting "
          f"that too, total minus 3 x 300 ms = {nominal * 1000:.1f} ms, {nominal / baseline:.2f} x cp")


if __name__ == "__main__":
    main()
