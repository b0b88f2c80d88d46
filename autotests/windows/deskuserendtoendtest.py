#!/usr/bin/env python3
"""Whose VEXA2.ini the Windows executable registers the plates in, with Windows' own calls under
Wine: in a prefix made by wineboot for the Windows user "labuser", whose explorer.exe is the
session's shell, a whole import names that user in the update log as the user at the desk, and no
other account that it runs as. The Linux build (without --windows) names the prefix's user the
same way.

The X server, the Wine prefix, the clicks and the checks of the import are the end-to-end
harness's.
"""

import argparse
import os
import re
import shutil
import signal
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import harness as e2e  # noqa: E402 (found through the path above)
from harness import Failure, check  # noqa: E402

USER = "labuser"  # Wine names the prefix's Windows user after $USER


def desk_user(environment):
    wizard = e2e.whole_import(environment, "desk-user")
    log = wizard.log_text()
    named = re.findall(r"^Configuration file of user: (.*)$", log, re.MULTILINE)
    check(len(named) == 1 and re.fullmatch(r"[^\\]+\\" + USER, named[0]),
          "the update log names %s as the user whose file it is" % named)
    check(log.index("\nConfiguration file of user: ") < log.index("\nVexa file: "),
          "the user is named after the file")
    check("\nRunning as user: " not in log, "the update log names another account it runs as")
    check("\nUnable to " not in log, "the update log reports no failure")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--importer", required=True)
    parser.add_argument("--assets", required=True, help="the source tree's src/assets")
    parser.add_argument("--artifacts", required=True, help="screenshots and program output")
    parser.add_argument("--keep", action="store_true", help="keep the temporary folder")
    parser.add_argument("--windows", action="store_true",
                        help="the importer is the Windows executable, to be run with wine")
    args = parser.parse_args()
    for name in ("importer", "assets", "artifacts"):
        setattr(args, name, os.path.abspath(getattr(args, name)))
    shutil.rmtree(args.artifacts, ignore_errors=True)
    os.makedirs(args.artifacts)

    signal.signal(signal.SIGTERM, lambda number, frame: sys.exit("terminated"))
    environment = e2e.Environment(args)
    environment.user = environment.profile = USER
    environment.env.update({"USER": USER, "LOGNAME": USER})
    started = time.monotonic()
    failed = False
    try:
        environment.start_x_server()
        environment.make_wine_prefix()
        desk_user(environment)
        print("PASS desk-user", flush=True)
    except Failure as failure:
        failed = True
        print("FAIL desk-user: %s" % failure, flush=True)
    finally:
        environment.stop()
    print("%s after %.1f s; screenshots and program output in %s"
          % ("failed" if failed else "passed", time.monotonic() - started, args.artifacts))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
