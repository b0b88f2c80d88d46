#!/usr/bin/env python3
"""The built wizard heard with the screen reader that Debian ships: Orca, started headless on a
real X server (Xvfb) under a window manager (openbox), with a D-Bus session and the AT-SPI bus,
speaking into its debug file instead of a sound card. The wizard runs in a Wine prefix made by
wineboot and is driven with the keyboard, as a user of the screen reader drives it; what Orca says
is read back from its "SPEECH OUTPUT" lines.

Scenarios:
  heard-import   the folder as the window opens; "Change", the folder question once and the chosen
                 folder, "Revert" with Escape; an import with one overwrite question, each file
                 copied with its counter, "Finalizing installation...", "Installation Complete!".
  heard-failure  a copy that fails: the failure and the file it names.

AT-SPI events recorded without a screen reader (accessibilitytest's screen-reader-speech) are the
fast check of the same; this one shows that Orca itself presents them. It runs with the Python
that Debian's python3-pyatspi is installed for; the environment, Orca and the finding by role and
name are the harness's. What Orca said is kept among the artifacts, in full (NAME-orca.debug) and
as it was heard (NAME-heard.txt).
"""

import argparse
import os
import sys
import time

import harness as e2e
from harness import (COMPLETE, DEFAULT_FOLDER, FAILED, FOLDER_QUESTION, check, failure_text,
                     overwrite_question, wait_until)

PACKAGES = e2e.CATALOGUE_PACKAGES


class Listener:
    """One run of the wizard with Orca listening, and the keys a user types into it."""

    def __init__(self, environment, name, existing=(), in_place_of=()):
        self.environment = environment
        self.name = name
        environment.reset_target()
        for row in existing:
            environment.put("Plates", PACKAGES[row], b"an earlier release")
        for row in in_place_of:
            os.makedirs(os.path.join(environment.installation, "Plates", PACKAGES[row]))
        self.orca = e2e.ScreenReader(environment, name)
        self.wizard = e2e.Wizard(environment, environment.args.importer, name)
        self.wizard.wait_for_window()
        self.reader = e2e.Reader(self.wizard)
        self.position = 0  # how much of what Orca said hear() has gone past

    def heard(self):
        said = self.orca.spoken()
        with open(os.path.join(self.environment.args.artifacts, self.name + "-heard.txt"),
                  "w") as text:
            text.write("\n".join(said) + "\n")
        return said

    def hear(self, words, timeout=20):
        """Waits until Orca says words, as part of something it says after what the last hear()
        found."""
        def said():
            self.wizard.ended_early()
            heard = self.heard()
            for index in range(self.position, len(heard)):
                if words in heard[index]:
                    return index + 1
            return None
        self.position = wait_until("Orca to say %r (see %s-heard.txt)" % (words, self.name),
                                   said, timeout, interval=0.2)

    def type(self, *keys):
        """Keys a tenth of a second apart, the first once what the window shows has settled."""
        time.sleep(e2e.SETTLE_TIME + 0.5)
        for key in keys:
            result = self.wizard.xdotool("key", key)
            check(result.returncode == 0, "xdotool key failed: %s" % result.stderr)
            time.sleep(0.1)

    def finish(self):
        self.type("Return")
        code = self.wizard.wait_for_exit(15)
        check(code == 0, "exit code %d after Return on Finish" % code)

    def check_heard_in_order(self, expected):
        """Each of expected is part of something said, in this order, and no unnamed container
        is announced on the way."""
        said = self.heard()
        position = 0
        for words in expected:
            found = [index for index in range(position, len(said)) if words in said[index]]
            check(found, "%r is not heard after %r (see %s-heard.txt)"
                  % (words, said[position - 1] if position else "the start", self.name))
            position = found[0] + 1
        panes = [words for words in said if words.rstrip(".") in ("layered pane", "panel",
                                                                   "filler")]
        check(not panes, "Orca announces unnamed containers: %s" % panes)
        return said


def heard_import(environment):
    listener = Listener(environment, "heard-import", existing=(0,))
    # openbox gives the new window the keyboard, which rests on the folder's field already.
    listener.hear(DEFAULT_FOLDER)
    listener.type("Tab", "space")  # "Change"
    # The chooser is the toolkit's own; its "Choose" takes the folder it opens in.
    listener.reader.do(listener.reader.find("push button", "Choose"))
    chosen = environment.home[1:].replace("/", "\\")
    listener.hear(chosen)
    listener.type("Escape")  # "Revert"
    listener.hear("Change push button")
    listener.type("Tab", "Return")  # "Next"
    listener.hear("check box")
    listener.type("Tab", "Tab", "Tab", "Tab", "Return")  # "Import"
    listener.hear(overwrite_question(PACKAGES[0]))
    listener.type("Return")  # "Continue"
    listener.hear(COMPLETE)
    listener.finish()
    said = listener.check_heard_in_order(
        [DEFAULT_FOLDER, FOLDER_QUESTION, chosen, overwrite_question(PACKAGES[0])]
        + ["Copying: \\Plates\\%s, %d of 4" % (package, row + 1)
           for row, package in enumerate(PACKAGES) if row]
        + ["Finalizing installation..., 4 of 4", COMPLETE])
    check(sum(FOLDER_QUESTION in words for words in said) == 1,
          "the folder question is not heard once (see heard-import-heard.txt)")
    check(e2e.read(environment.config_file) != e2e.CONFIG_BEFORE,
          "VEXA2.ini was not rewritten")


def heard_failure(environment):
    # A folder where the second package goes: it counts as an existing package, and its copy
    # fails once the question is answered with "Continue".
    listener = Listener(environment, "heard-failure", in_place_of=(1,))
    listener.hear(DEFAULT_FOLDER)
    listener.type("Tab", "Tab", "Return")  # "Next"
    listener.hear("check box")
    listener.type("Tab", "Tab", "Tab", "Tab", "Return")  # "Import"
    listener.hear(overwrite_question(PACKAGES[1]))
    listener.type("Return")  # "Continue"
    listener.hear(FAILED)
    listener.finish()
    listener.check_heard_in_order([DEFAULT_FOLDER, overwrite_question(PACKAGES[1]),
                                   FAILED + " " + failure_text(PACKAGES[1])])
    check(e2e.read(environment.config_file) == e2e.CONFIG_BEFORE,
          "VEXA2.ini was changed after the failure")


SCENARIOS = [
    ("heard-import", heard_import),
    ("heard-failure", heard_failure),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--importer", help="required unless --list")
    parser.add_argument("--artifacts", help="what Orca said, and program output; required "
                        "unless --list")
    parser.add_argument("--keep", action="store_true", help="keep the temporary folder")
    e2e.add_scenario_arguments(parser)
    args = parser.parse_args()
    e2e.require(parser, args, ["--importer", "--artifacts"])
    if e2e.listed(args, SCENARIOS):
        return 0
    args.windows = False
    for name in ("importer", "artifacts", "wine_prefix_template"):
        if getattr(args, name):
            setattr(args, name, os.path.abspath(getattr(args, name)))
    status = e2e.prepare_run(args, SCENARIOS, e2e.missing_tool(
        ("Xvfb", "wineboot", "wineserver", "xdotool", "import")) or e2e.missing_for_orca())
    if status is not None:
        return status
    environment = e2e.Environment(args)
    started = time.monotonic()

    def setup():
        environment.start_x_server()
        environment.make_wine_prefix()
        environment.start_accessibility_bus()
        environment.start_window_manager()
        print("X display %s with openbox and the AT-SPI bus, Wine prefix ready after %.1f s"
              % (environment.display, time.monotonic() - started), flush=True)

    def stop_orca(environment):
        for screen_reader in environment.screen_readers:
            screen_reader.stop()
        environment.screen_readers.clear()

    scenarios = e2e.chosen(args, SCENARIOS)

    def each_with_its_own_orca(name, scenario):
        def run(environment):
            try:
                scenario(environment)
            finally:
                stop_orca(environment)
        return (name, run)

    failed = e2e.run_scenarios(environment, [each_with_its_own_orca(*pair) for pair in scenarios],
                               setup)
    return e2e.summary(failed, started, args.artifacts)


if __name__ == "__main__":
    sys.exit(main())
