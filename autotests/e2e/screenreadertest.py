#!/usr/bin/env python3
"""The built wizard heard with the screen reader that Debian ships: Orca, started headless on a
real X server (Xvfb) under a window manager (openbox), with a D-Bus session and the AT-SPI bus,
speaking into its debug file instead of a sound card. The wizard runs in a Wine prefix made by
wineboot and is driven with the keyboard, as a user of the screen reader drives it; what Orca says
is read back from its "SPEECH OUTPUT" lines.

Scenarios:
  heard-import   the folder as the window opens; "Change" and a folder picked in GTK's chooser by
                 keyboard alone, the folder question and the chosen folder, "Continue" and then
                 "Change" with the folder; the chooser closed with Escape, the keyboard back on
                 "Change"; "Revert" with Escape, "Change" with the default folder; an import with
                 one overwrite question and a refused close there, each later file copied heard
                 once with its counter, "Finalizing installation...", "Installation Complete!".
  heard-fresh-import  an import into an empty installation: every file copied heard once, in
                 order, from the first.
  heard-failure  a copy that fails: the failure and the file it names.
  questions-follow-the-window  without Orca: the folder question and then the overwrite
                 question come while the window is maximised under openbox; restored, maximised
                 and restored again, after each change both buttons lie inside the window, and
                 Return answers the question with the button that has the keyboard.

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
import x11_window_state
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


CHOOSER_TITLE = "Please choose Vexa installation directory"
PICKED = "picked installation"  # a folder in the home folder, where the chooser opens
STILL_RUNNING = "The import is still running. The window closes when it has ended."


def pick_with_the_keyboard(listener):
    """GTK's folder chooser, opened with "Change", which has the keyboard: the folder's name typed
    into its location field, and Return."""
    listener.type("space")
    listener.hear(CHOOSER_TITLE)
    listener.type("ctrl+l")
    time.sleep(0.3)
    result = listener.wizard.xdotool("type", "--delay", "30", PICKED)
    check(result.returncode == 0, "xdotool type failed: %s" % result.stderr)
    listener.type("Return")


def copies_heard_once(said, rows, name):
    """Each of the catalogue's rows copied is heard once, with its counter."""
    for row in rows:
        step = "Copying: \\Plates\\%s, %d of 4" % (PACKAGES[row], row + 1)
        count = sum(step in words for words in said)
        check(count == 1, "%r is heard %d times (see %s-heard.txt)" % (step, count, name))
    final = sum("Finalizing installation..., 4 of 4" in words for words in said)
    check(final == 1, "the last step is heard %d times (see %s-heard.txt)" % (final, name))


def heard_import(environment):
    os.makedirs(os.path.join(environment.home, PICKED))
    listener = Listener(environment, "heard-import", existing=(0,))
    chosen = os.path.join(environment.home, PICKED)[1:].replace("/", "\\")
    # openbox gives the new window the keyboard, which rests on the folder's field already.
    listener.hear(DEFAULT_FOLDER)
    listener.type("Tab")
    listener.hear("Change push button")
    # The desktop's own chooser, by keyboard alone; "Continue" keeps the folder, and the
    # keyboard is back on "Change", which says it.
    pick_with_the_keyboard(listener)
    listener.hear(FOLDER_QUESTION)
    listener.hear(chosen)
    listener.type("Return")  # "Continue"
    listener.hear("Change push button")
    listener.hear(chosen)
    # Closed without a choice, the chooser gives the keyboard back to "Change".
    listener.type("space")
    listener.hear(CHOOSER_TITLE)
    listener.type("Escape")
    listener.hear("Change push button")
    # "Revert" (Escape) says the default folder again.
    pick_with_the_keyboard(listener)
    listener.hear(FOLDER_QUESTION)
    listener.type("Escape")  # "Revert"
    listener.hear("Change push button")
    listener.hear(DEFAULT_FOLDER)
    listener.type("Tab", "Return")  # "Next"
    listener.hear("check box")
    listener.type("Tab", "Tab", "Tab", "Tab", "Return")  # "Import"
    listener.hear(overwrite_question(PACKAGES[0]))
    # A close while the run waits for the answer is refused, and says so.
    e2e.close_like_window_manager(environment.display, listener.wizard.window)
    listener.hear(STILL_RUNNING)
    listener.type("Return")  # "Continue"
    listener.hear(COMPLETE)
    listener.finish()
    said = listener.check_heard_in_order(
        [DEFAULT_FOLDER, FOLDER_QUESTION, chosen, "Change push button", chosen, CHOOSER_TITLE,
         "Change push button", FOLDER_QUESTION, "Change push button", DEFAULT_FOLDER,
         overwrite_question(PACKAGES[0]), STILL_RUNNING]
        + ["Copying: \\Plates\\%s, %d of 4" % (package, row + 1)
           for row, package in enumerate(PACKAGES) if row]
        + ["Finalizing installation..., 4 of 4", COMPLETE])
    check(sum(FOLDER_QUESTION in words for words in said) == 2,
          "the folder question is not heard once for each folder picked (see "
          "heard-import-heard.txt)")
    # The file asked about is heard in its question, not as a copy before it.
    check(not any("Copying: \\Plates\\" + PACKAGES[0] in words for words in said),
          "the file asked about is heard as a copy too (see heard-import-heard.txt)")
    copies_heard_once(said, [1, 2], "heard-import")
    check(e2e.read(environment.config_file) != e2e.CONFIG_BEFORE,
          "VEXA2.ini was not rewritten")


def heard_fresh_import(environment):
    """Into an empty installation every copy is heard, in order, from the first one, whenever
    the keyboard reaches the progress bar."""
    listener = Listener(environment, "heard-fresh-import")
    listener.hear(DEFAULT_FOLDER)
    listener.type("Tab", "Tab", "Return")  # "Next"
    listener.hear("check box")
    listener.type("Tab", "Tab", "Tab", "Tab", "Return")  # "Import"
    listener.hear(COMPLETE)
    listener.finish()
    said = listener.check_heard_in_order(
        [DEFAULT_FOLDER]
        + ["Copying: \\Plates\\%s, %d of 4" % (package, row + 1)
           for row, package in enumerate(PACKAGES)]
        + ["Finalizing installation..., 4 of 4", COMPLETE])
    copies_heard_once(said, [0, 1, 2], "heard-fresh-import")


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


def question_inside_window(wizard, reader, label):
    """The question's two buttons lie wholly inside the wizard's window, as the bus has them."""
    x, y, width, height = wizard.geometry()
    for name in (("Continue", "Revert") if label == "folder question" else ("Continue", "Skip")):
        button = reader.find("push button", name)
        left, top, w, h = button.queryComponent().getExtents(0)  # screen coordinates
        check(x <= left and y <= top and left + w <= x + width and top + h <= y + height,
              "with the %s shown in a %dx%d window at %d,%d, %r lies at %d,%d %dx%d"
              % (label, width, height, x, y, name, left, top, w, h))


def set_maximised(environment, wizard, maximised):
    before = wizard.geometry()
    x11_window_state.set_maximised(environment.display, wizard.window, maximised)
    wait_until("the window %s" % ("maximised" if maximised else "restored"),
               lambda: wizard.geometry()[2:] != before[2:], 10)
    time.sleep(0.5)  # the scene lays itself out anew


def restore_and_maximise(environment, wizard, reader, label):
    """A question that came while the window was maximised, then the window restored, maximised
    and restored again under openbox; after each, the question's buttons inside the window."""
    for maximised in (False, True, False):
        set_maximised(environment, wizard, maximised)
        question_inside_window(wizard, reader, label)


def questions_follow_the_window(environment):
    """No Orca here: the questions' buttons as the bus places them, and Return on them."""
    environment.reset_target()
    environment.put("Plates", PACKAGES[0], b"an earlier release")
    os.makedirs(os.path.join(environment.home, PICKED), exist_ok=True)
    wizard = e2e.Wizard(environment, environment.args.importer, "questions-follow-the-window")
    wizard.wait_for_window()
    reader = e2e.Reader(wizard)
    # Each question comes while the window is maximised.
    set_maximised(environment, wizard, True)
    reader.do(reader.find("push button", "Change"))
    chooser = wait_until("the folder chooser", lambda: sorted(
        wizard.visible_windows() - {wizard.window}), 20)[0]
    time.sleep(1)
    for keys in (("key", "ctrl+l"), ("type", "--delay", "30", PICKED), ("key", "Return")):
        wizard.xdotool(*keys)
        time.sleep(0.3)
    wait_until("the chooser to close", lambda: chooser not in wizard.visible_windows(), 10)
    question = reader.find("alert", FOLDER_QUESTION)
    restore_and_maximise(environment, wizard, reader, "folder question")
    time.sleep(e2e.SETTLE_TIME + 0.5)
    wizard.xdotool("key", "Tab")  # from "Continue" to "Revert"
    time.sleep(0.2)
    wizard.xdotool("key", "Return")
    reader.gone(question)
    # "Revert", the button that had the keyboard: the import goes to the default folder, as
    # "Change" says it.
    change = reader.find("push button", "Change")
    check(change.description == DEFAULT_FOLDER,
          "after Return on \"Revert\" \"Change\" says %r" % change.description)

    reader.do(reader.find("push button", "Next"))
    set_maximised(environment, wizard, True)
    reader.do(reader.find("push button", "Import"))
    question = reader.find("alert", overwrite_question(PACKAGES[0]))
    restore_and_maximise(environment, wizard, reader, "overwrite question")
    time.sleep(e2e.SETTLE_TIME + 0.5)
    wizard.xdotool("key", "Return")
    reader.find("label", COMPLETE)
    log = wizard.log_text()
    check(log.count("shouldOverwrite: ") == 1, "the log shows %d answers"
          % log.count("shouldOverwrite: "))


SCENARIOS = [
    ("heard-import", heard_import),
    ("heard-fresh-import", heard_fresh_import),
    ("heard-failure", heard_failure),
    ("questions-follow-the-window", questions_follow_the_window),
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
