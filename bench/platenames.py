#!/usr/bin/env python3
"""The PlateNames merge as a user would script it in plain Python 3: the yardstick of rewrite.py.

It does what the wizard's final operation does to the configuration file: reads the file, takes the
first line that starts with "PlateNames=" (or else the first "PlateNames=" anywhere), appends each
queued text that the line does not hold, removes the withdrawn texts, splits on ",", drops empty
entries, sorts, joins, appends the old and the new file to an update log as the wizard's log holds
them (line ends as LF), and replaces the file atomically after flushing it to the disk.

Prints the milliseconds the merge took, from reading the file to the replaced file, as JSON.

usage: bench/platenames.py CONFIG_FILE LOG_FILE
"""
import json
import os
import sys
import time
from pathlib import Path

KEY = b"PlateNames="
# The catalogue's plates and the replacement plate, as the wizard's side queues them, and the
# withdrawn plates: the tests' facts, read before the clock starts.
with open(Path(__file__).resolve().parent.parent / "autotests" / "facts.json",
          encoding="utf-8") as _facts:
    FACTS = json.load(_facts)
QUEUED = tuple(plate["enableText"].encode()
               for plate in FACTS["catalogue"] + [FACTS["replacementPlate"]])
WITHDRAWN = tuple(text.encode() for text in FACTS["withdrawnEnableTexts"])


def merge(config, log):
    with open(config, "rb") as f:
        data = f.read()
    text = data.replace(b"\r\n", b"\n")
    with open(log, "ab") as f:
        f.write(b"Current vexa2 fc: ")
        f.write(text)
        f.write(b"\n")

    if text.startswith(KEY):
        start = 0
    else:
        at = text.find(b"\n" + KEY)
        start = at + 1 if at >= 0 else text.find(KEY)
    if start < 0:
        sys.exit("no PlateNames= in the configuration file")
    end = text.find(b"\n", start)
    if end < 0:
        end = len(text)
    line = text[start:end]
    for queued in QUEUED:
        if b"," + queued not in line and KEY + queued not in line:
            line += b"," + queued
    for withdrawn in WITHDRAWN:
        line = line.replace(withdrawn, b"")
    entries = sorted(entry for entry in line.replace(KEY, b"").split(b",") if entry)
    new_line = KEY + b",".join(entries)
    new_text = text[:start] + new_line + text[end:]

    with open(log, "ab") as f:
        f.write(b"New replacement: ")
        f.write(new_line)
        f.write(b"\nFinal file: ")
        f.write(new_text)
        f.write(b"\n")

    temporary = config + ".new"
    with open(temporary, "wb") as f:
        f.write(new_text.replace(b"\n", b"\r\n"))
        f.flush()
        os.fsync(f.fileno())
    os.replace(temporary, config)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip().splitlines()[-1])
    # As the wizard's side does: nothing written earlier is left for the flush to wait for.
    os.sync()
    start = time.perf_counter()
    merge(sys.argv[1], sys.argv[2])
    print(json.dumps([(time.perf_counter() - start) * 1000]))


if __name__ == "__main__":
    main()
