#!/usr/bin/env python3
"""Makes the Wine prefix that the end-to-end scenarios of one test run copy instead of each
running wineboot: wineboot in the home folder of an environment as a scenario's is, left in FOLDER
(made afresh), with what wineboot printed in FOLDER/artifacts and the build it is for in
FOLDER/build. With --remove it removes FOLDER.

A scenario file given --wine-prefix-template FOLDER copies the home folder and the prefix in it;
with --windows the prefix also gets the fonts that the Windows executable's runs need, as a
scenario file's --windows prefix does.
"""

import argparse
import os
import shutil
import signal
import sys
import time

import harness as e2e


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--folder", required=True, help="where the template goes")
    parser.add_argument("--windows", action="store_true",
                        help="for the Windows executable, run with wine")
    parser.add_argument("--remove", action="store_true", help="remove the template")
    args = parser.parse_args()
    args.folder = os.path.abspath(args.folder)
    shutil.rmtree(args.folder, ignore_errors=True)
    if args.remove:
        return 0
    missing = e2e.missing_tool(("wineboot", "wineserver", "cp"))
    if missing:
        print(missing)
        return 1
    args.artifacts = os.path.join(args.folder, "artifacts")
    args.keep = True
    signal.signal(signal.SIGTERM, lambda number, frame: sys.exit("terminated"))
    started = time.monotonic()
    environment = e2e.Environment(args, args.folder)
    os.makedirs(args.artifacts)
    try:
        environment.make_wine_prefix()
        with open(os.path.join(args.folder, "build"), "w") as out:
            out.write("windows\n" if args.windows else "linux\n")
    except e2e.Failure as failure:
        print("FAIL: %s" % failure, flush=True)
        return 1
    finally:
        environment.stop()
    print("Wine prefix ready in %s after %.1f s" % (environment.prefix, time.monotonic() - started))
    return 0


if __name__ == "__main__":
    sys.exit(main())
