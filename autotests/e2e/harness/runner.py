"""A scenario file's run: the checks before its first scenario, its scenarios one after another
in one environment, each told PASS or FAIL, and how the run ended."""

import os
import shutil
import signal
import sys
import time

from .waiting import Failure


def prepare_run(args, scenarios, missing):
    """What a scenario file's main() does before its first scenario: the tools are there (missing
    says which is not, or None), the scenarios named on the command line exist, the artifacts
    folder is empty, and a timeout's SIGTERM still lets the cleanup run. An exit status when the
    run cannot start, else None."""
    if missing:
        print(missing)
        return 1
    unknown = set(args.scenarios) - {name for name, _ in scenarios}
    if unknown:
        print("unknown scenarios: %s" % ", ".join(sorted(unknown)))
        return 2
    shutil.rmtree(args.artifacts, ignore_errors=True)
    os.makedirs(args.artifacts)
    signal.signal(signal.SIGTERM, lambda number, frame: sys.exit("terminated"))
    return None


def run_scenarios(environment, scenarios, setup, on_failure=None):
    """setup(), then each (name, scenario) in turn, each told PASS or FAIL as it ends. The wizards
    that a scenario started end with it, and the environment is stopped at the end whatever
    happened. Returns the names of those that failed, "setup" if setup() did."""
    failed = []
    try:
        setup()
        for name, scenario in scenarios:
            try:
                scenario(environment)
                print("PASS %s" % name, flush=True)
            except Failure as failure:
                failed.append(name)
                print("FAIL %s: %s" % (name, failure), flush=True)
                if on_failure:
                    on_failure(environment)
            finally:
                for wizard in environment.wizards:
                    wizard.kill()
                environment.wizards.clear()
    except Failure as failure:
        failed.append("setup")
        print("FAIL setup: %s" % failure, flush=True)
    finally:
        environment.stop()
    return failed


def summary(failed, started, artifacts):
    """Prints how the run ended and returns the exit code."""
    print("%s after %.1f s; screenshots and program output in %s"
          % ("failed: " + ", ".join(failed) if failed else "passed",
             time.monotonic() - started, artifacts))
    return 1 if failed else 0
