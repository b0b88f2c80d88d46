"""A scenario file's run: the checks before its first scenario, its scenarios one after another
in one environment, each told PASS or FAIL, and how the run ended."""

import os
import shutil
import signal
import sys
import time

from .waiting import Failure


def add_scenario_arguments(parser):
    """What every scenario file's command line takes besides its own: the scenarios to run or
    list, and where the Wine prefix comes from."""
    parser.add_argument("--list", action="store_true",
                        help="print the names of the scenarios, one a line, and run none")
    parser.add_argument("--scenario", dest="scenarios", action="append", default=[],
                        metavar="NAME", help="run this scenario; again for more (default: all)")
    parser.add_argument("--wine-prefix-template", metavar="FOLDER",
                        help="copy the Wine prefix and its home folder from FOLDER, which "
                        "wineprefixtemplate.py made, instead of making it with wineboot")


def require(parser, args, options):
    """The options (as "--name") that a run needs and --list does not."""
    missing = [option for option in options
               if not getattr(args, option[2:].replace("-", "_"))]
    if missing and not args.list:
        parser.error("the following arguments are required: %s" % ", ".join(missing))


def listed(args, scenarios):
    """True with --list, once the names of the (name, scenario) pairs are printed."""
    if args.list:
        for name, _ in scenarios:
            print(name)
    return args.list


def unknown_scenarios(args, scenarios):
    """The exit status when --scenario names one that scenarios lack, said so; else None."""
    unknown = set(args.scenarios) - {name for name, _ in scenarios}
    if unknown:
        print("unknown scenarios: %s" % ", ".join(sorted(unknown)))
        return 2
    return None


def chosen(args, scenarios):
    """The scenarios that --scenario names, in their own order; all of them without it."""
    return [(name, scenario) for name, scenario in scenarios
            if not args.scenarios or name in args.scenarios]


def selection(args, scenarios):
    """What the command line makes of the scenarios: (0, []) once --list has printed them, (2, [])
    when --scenario names one that they lack, else (None, the chosen ones)."""
    if listed(args, scenarios):
        return 0, []
    status = unknown_scenarios(args, scenarios)
    if status is not None:
        return status, []
    return None, chosen(args, scenarios)


def prepare_run(args, scenarios, missing):
    """What a scenario file's main() does before its first scenario: the tools are there (missing
    says which is not, or None), the scenarios named on the command line exist, the artifacts
    folder is empty, and a timeout's SIGTERM still lets the cleanup run. An exit status when the
    run cannot start, else None."""
    if missing:
        print(missing)
        return 1
    status = unknown_scenarios(args, scenarios)
    if status is not None:
        return status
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
