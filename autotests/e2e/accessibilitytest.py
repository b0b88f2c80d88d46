#!/usr/bin/env python3
"""The built wizard as a screen reader and a keyboard-only user meet it: a real X server (Xvfb),
a D-Bus session with the AT-SPI accessibility bus, a real Wine prefix made by wineboot, and the
results read back from the prefix's drive_c.

Scenarios:
  screen-reader-whole-import
                 the wizard driven over AT-SPI by accessible role and name, never by position:
                 the folder confirmation answered with "Revert", every plate imported.
  screen-reader-existing-packages
                 two packages already there: one prompt answered with "Continue", one with "Skip";
                 a second "Press" on a prompt that is gone answers nothing.
  screen-reader-unticked-plate
                 a plate's check box toggled off: its package is neither copied nor registered.
  screen-reader-failed-copy
                 a copy fails: the failure page is read differently from the completion page.
  keyboard       the whole import with Tab, Space, Return and Escape sent with xdotool, keys typed
                 during page transitions among them, and a double press on each prompt.
  screen-reader-too-soon
                 "Press" on the folder question's and the overwrite question's "Continue" and on
                 "Finish", 100, 250 and 350 ms after each appeared: nothing; pressed again once
                 settled, each acts.
  deliberate-after-slide
                 a click on the first check box and Return on the overwrite question, 600 and
                 650 ms after the bus tells that the page or question that shows them appeared
                 (no earlier than its first frame): each acts at once.

On every page the tree is checked as a screen reader reads it: every showing control is named,
the check boxes after their plates, the page's texts are there, and a named control has the
keyboard.

This test runs with the Python that Debian's python3-pyatspi is installed for; the X server, the
accessibility bus, the Wine prefix, the wizard's processes and the finding and pressing by role and
name are the harness's.
"""

import argparse
import os
import sys
import time

import accessibilitysteps
import harness as e2e
from accessibilitysteps import (EARLIER, INSTRUCTIONS, INTRO_TEXTS, PACKAGES, PLATES, Events,
                                Keyboard, answers, asset, check_progress_bar, choose_shown_folder,
                                click_on, field_text, finish, go_to_selection, installed,
                                plate_names, press_soon, press_twice, spoken, start,
                                still_running, toggle_covered, verify_intro, verify_settled)
from harness import (COMPLETE, DEFAULT_FOLDER, FAILED, FOLDER_QUESTION, check, failure_text,
                     is_showing, overwrite_question, states, wait_until)

pyatspi = None  # the harness's, once the accessibility bus runs


# --- Scenarios -------------------------------------------------------------------------------------

def screen_reader_whole_import(environment):
    wizard, reader = start(environment, "screen-reader-whole-import")
    verify_intro(reader)

    # The folder confirmation: the chooser's own "Open" picks the folder it shows.
    reader.do(reader.find("push button", "Change"))
    choose_shown_folder(wizard)
    question = reader.find("alert", FOLDER_QUESTION)
    reader.verify_page(INTRO_TEXTS, ("push button", "Continue"))
    answers = [question.getChildAtIndex(index).name for index in range(question.childCount)]
    check(answers == ["Revert", "Continue"], "the confirmation holds %s" % answers)
    reader.do(reader.find("push button", "Revert"))
    reader.gone(question)
    reader.verify_page(INTRO_TEXTS, ("push button", "Change"))
    check(field_text(reader.find("text", "Installation Path:")) == DEFAULT_FOLDER,
          "\"Revert\" did not bring the default folder back")

    go_to_selection(reader)
    reader.do(reader.find("push button", "Import"))
    finish(wizard, reader, COMPLETE, INSTRUCTIONS)
    for row in range(len(PACKAGES)):
        check(installed(environment, row) == asset(environment, row), "%s differs from its asset"
              % PACKAGES[row])


def screen_reader_existing_packages(environment):
    wizard, reader = start(environment, "screen-reader-existing-packages", existing=(0, 2))
    boxes = go_to_selection(reader)
    reader.do(reader.find("push button", "Import"))

    # The run waits for the answer, so the progress page can be read in full.
    prompt = reader.find("alert", overwrite_question(PACKAGES[0]))
    reader.verify_page(["Copying: \\Plates\\" + PACKAGES[0], "1 / 4"], ("push button", "Continue"))
    toggle_covered(reader, boxes)
    check_progress_bar(reader, "Copying: \\Plates\\%s, 1 of 4" % PACKAGES[0], "0 %")
    continue_button = reader.find("push button", "Continue")
    reader.do(continue_button)
    # The prompt is gone until the next question; a screen reader's second "Press" on its button
    # must not answer that question before it is asked.
    check(not is_showing(prompt), "the prompt stays after \"Continue\"")
    reader.do_anyway(continue_button)

    reader.find("alert", overwrite_question(PACKAGES[2]))
    reader.verify_page(["Copying: \\Plates\\" + PACKAGES[2], "3 / 4"], ("push button", "Continue"))
    check_progress_bar(reader, "Copying: \\Plates\\%s, 3 of 4" % PACKAGES[2], "50 %")
    reader.do(reader.find("push button", "Skip"))
    reader.find("label", COMPLETE)
    toggle_covered(reader, boxes)
    finish(wizard, reader, COMPLETE, INSTRUCTIONS)

    log = wizard.log_text()
    check(log.count("Does file Exist: true") == 2, "the log shows %d questions"
          % log.count("Does file Exist: true"))
    check(log.count("shouldOverwrite: ") == 2, "the log shows %d answers"
          % log.count("shouldOverwrite: "))
    check(installed(environment, 0) == asset(environment, 0), "\"Continue\" did not replace it")
    check(installed(environment, 1) == asset(environment, 1), "the new package is not copied")
    check(installed(environment, 2) == EARLIER, "\"Skip\" did not keep the earlier package")


def screen_reader_unticked_plate(environment):
    wizard, reader = start(environment, "screen-reader-unticked-plate")
    boxes = go_to_selection(reader)
    reader.do(boxes[1], "Toggle")
    wait_until("the check box to be cleared",
               lambda: not states(boxes[1]).contains(pyatspi.STATE_CHECKED), 5)
    reader.do(reader.find("push button", "Import"))
    finish(wizard, reader, COMPLETE, INSTRUCTIONS)
    plates = os.listdir(os.path.join(environment.installation, "Plates"))
    check(PACKAGES[1] not in plates, "the unticked plate was copied")
    check(PACKAGES[0] in plates and PACKAGES[2] in plates, "Plates holds %s" % plates)
    check(PLATES[1] not in plate_names(environment), "the unticked plate is registered: %s"
          % plate_names(environment))
    check(PLATES[0] in plate_names(environment), "the ticked plates are not registered")


def screen_reader_failed_copy(environment):
    wizard, reader = start(environment, "screen-reader-failed-copy", in_place_of=(1,))
    go_to_selection(reader)
    reader.do(reader.find("push button", "Import"))
    # A folder in the package's place counts as an existing package first.
    reader.find("alert", overwrite_question(PACKAGES[1]))
    reader.do(reader.find("push button", "Continue"))
    finish(wizard, reader, FAILED, failure_text(PACKAGES[1]))
    check(plate_names(environment) == e2e.CONFIG_BEFORE.split(b"\r\n")[2].decode(),
          "VEXA2.ini was changed after the failure")


def keyboard(environment):
    wizard, reader = start(environment, "keyboard", existing=(0, 2))
    keys = Keyboard(wizard, reader)
    verify_intro(reader)
    keys.expect(["Tab", "Tab"], "push button", "Next")
    # A quick typist: Tab while the selection page still slides in and settles goes nowhere.
    keys.expect(["Return", "Tab"], "check box", PLATES[0])
    second = keys.expect(["Tab"], "check box", PLATES[1])
    reader.verify_page(["Plates to add:"], ("check box", PLATES[1]))
    keys.expect(["space"], "check box", PLATES[1])
    check(not states(second).contains(pyatspi.STATE_CHECKED), "Space did not untick the plate")
    keys.expect(["Down", "shift+Tab", "Tab", "Tab", "Tab"], "push button", "Import")
    # Tab right after "Import" goes nowhere either: the prompt keeps the keyboard on "Continue".
    keys.expect(["Return", "Tab"], "push button", "Continue")
    reader.find("alert", overwrite_question(PACKAGES[0]))
    keys.expect(["Tab"], "push button", "Skip")
    keys.expect(["shift+Tab"], "push button", "Continue")
    # A double press answers one prompt: the second press finds no prompt to answer.
    keys.type("space", "space", delay=80)
    reader.find("alert", overwrite_question(PACKAGES[2]))
    keys.expect([], "push button", "Continue")
    keys.type("Escape", "Escape", delay=80)
    reader.find("label", COMPLETE)
    keys.expect([], "push button", "Finish")
    result = wizard.xdotool("key", "Return")
    check(result.returncode == 0, "xdotool key failed: %s" % result.stderr)
    code = wizard.wait_for_exit(15)
    check(code == 0, "exit code %d after Return on Finish" % code)

    log = wizard.log_text()
    check(log.count("Does file Exist: true") == 2, "the log shows %d questions"
          % log.count("Does file Exist: true"))
    check(log.count("shouldOverwrite: true") == 1 and log.count("shouldOverwrite: false") == 1,
          "each prompt was not answered once: %d times Continue, %d times Skip"
          % (log.count("shouldOverwrite: true"), log.count("shouldOverwrite: false")))
    check(installed(environment, 0) == asset(environment, 0), "\"Continue\" did not replace it")
    check(installed(environment, 2) == EARLIER, "Escape did not keep the earlier package")
    check(not os.path.exists(os.path.join(environment.installation, "Plates", PACKAGES[1])),
          "the unticked plate was copied")


def quick_typist(environment):
    """Return Return and Space Space, the second press that long after the first, on "Next",
    "Import", every question and the last one, and on "Import" when the first copy fails at
    once: nothing acts before it has been shown for the settle time."""
    for gap in (50, 100, 150, 250, 400, 600):
        events = Events(environment, "typist-%d" % gap)
        try:
            wizard, reader = start(environment, "typist-%d" % gap, existing=(0, 2))
            keys = Keyboard(wizard, reader)
            keys.expect(["Tab", "Tab"], "push button", "Next")
            press_twice(wizard, "space", gap)
            first = reader.find("check box", PLATES[0])
            unticked = not states(first).contains(pyatspi.STATE_CHECKED)
            check(gap >= 500 or not unticked, "Space %d ms after Next unticked the first plate"
                  % gap)
            keys.expect(["Tab", "Tab", "Tab", "Tab"], "push button", "Import")
            press_twice(wizard, "Return", gap)
            # Every question that comes, answered the same way, until the last page.
            while True:
                last = wait_until("a question or the last page", lambda: [
                    accessible for accessible in reader.showing({"alert", "label"})
                    if accessible.getRoleName() == "alert" or accessible.name == COMPLETE], 20)[0]
                if last.getRoleName() == "label":
                    break
                # The next question comes in the same alert.
                asked = last.name
                press_twice(wizard, "Return", gap)
                wait_until("an answer to %r" % asked,
                           lambda: not (is_showing(last) and last.name == asked), 10)
            still_running(wizard, "Return Return %d ms apart on the last question" % gap,
                          may_end=gap >= 500)
            asked = wizard.log_text().count("Does file Exist: true")
            check(answers(wizard) == ["shouldOverwrite: true"] * asked,
                  "%d questions answered with %s" % (asked, answers(wizard)))
            for row in range(len(PACKAGES)):
                expected = None if row == 0 and unticked else asset(environment, row)
                path = os.path.join(environment.installation, "Plates", PACKAGES[row])
                got = installed(environment, row) if os.path.exists(path) else None
                check(got == expected or (row == 0 and unticked and got == EARLIER),
                      "%s after Return Return %d ms apart" % (PACKAGES[row], gap))
            verify_settled(events.read())

            wizard, reader = start(environment, "typist-failed-copy-%d" % gap,
                                   without_plates=True)
            keys = Keyboard(wizard, reader)
            keys.expect(["Tab", "Tab"], "push button", "Next")
            keys.expect(["Return"], "check box", PLATES[0])
            keys.expect(["Tab", "Tab", "Tab", "Tab"], "push button", "Import")
            press_twice(wizard, "Return", gap)
            time.sleep(1)
            if wizard.process.poll() is None:
                reader.find("label", FAILED)
            still_running(wizard, "Return Return %d ms apart on Import" % gap, may_end=gap >= 500)
        finally:
            events.stop()
        for wizard in environment.wizards:
            wizard.kill()
        environment.wizards.clear()


def held_keys(environment):
    """Escape, Return and Space, each held for two seconds on one of three questions, answer
    that question alone."""
    events = Events(environment, "held-keys")
    try:
        wizard, reader = start(environment, "held-keys", existing=(0, 1, 2))
        keys = Keyboard(wizard, reader)
        go_to_selection(reader)
        reader.do(reader.find("push button", "Import"))
        for row, key in enumerate(("Escape", "Return", "space")):
            reader.find("alert", overwrite_question(PACKAGES[row]))
            time.sleep(e2e.SETTLE_TIME + 0.5)
            for action in ("keydown", "keyup"):
                result = wizard.xdotool(action, key)
                check(result.returncode == 0, "xdotool %s failed: %s" % (action, result.stderr))
                if action == "keydown":
                    time.sleep(2)
            time.sleep(0.5)
            check(len(answers(wizard)) == row + 1, "%s held on question %d gave %s"
                  % (key, row + 1, answers(wizard)))
        reader.find("label", COMPLETE)
        keys.expect([], "push button", "Finish")
        still_running(wizard, "space held on the last question")
        verify_settled(events.read())
    finally:
        events.stop()
    check(answers(wizard) == ["shouldOverwrite: false", "shouldOverwrite: true",
                              "shouldOverwrite: true"], "the answers were %s" % answers(wizard))
    check(installed(environment, 0) == EARLIER, "Escape did not keep the earlier package")
    for row in (1, 2):
        check(installed(environment, row) == asset(environment, row),
              "%s was not replaced" % PACKAGES[row])


def screen_reader_speech(environment):
    """What a screen reader says through a whole import: the folder on the field as the window
    becomes active, the folder question once and the chosen folder, each file copied, the outcome;
    and no unnamed object takes the keyboard."""
    events = Events(environment, "screen-reader-speech")
    try:
        wizard, reader = start(environment, "screen-reader-speech", existing=(0,))
        # The window becomes active as a window manager makes it when it maps it: the field,
        # which has the keyboard already, is heard then.
        Keyboard(wizard, reader)
        reader.do(reader.find("push button", "Change"))
        chosen = choose_shown_folder(wizard)
        reader.find("alert", FOLDER_QUESTION)
        chooser_closed = time.monotonic()
        # As a window manager gives the keyboard back when the chooser closes.
        Keyboard(wizard, reader)
        reader.do(reader.find("push button", "Revert"))
        go_to_selection(reader)
        reader.do(reader.find("push button", "Import"))
        reader.find("alert", overwrite_question(PACKAGES[0]))
        reader.do(reader.find("push button", "Continue"))
        reader.find("label", COMPLETE)
        recorded = events.read()
        finish(wizard, reader, COMPLETE, INSTRUCTIONS)
    finally:
        events.stop()
    said = spoken(recorded)
    with open(os.path.join(environment.args.artifacts, "screen-reader-speech.txt"), "w") as text:
        text.write("\n".join(said) + "\n")
    check(said and DEFAULT_FOLDER in said[0], "the folder is not heard first: %r" % said[:1])
    check(sum(FOLDER_QUESTION in words for words in said) == 1,
          "the folder question is not heard once: see screen-reader-speech.txt")
    expected = [DEFAULT_FOLDER, FOLDER_QUESTION, chosen, overwrite_question(PACKAGES[0])] \
        + ["Copying: \\Plates\\" + package for package in PACKAGES[1:]] \
        + ["Finalizing installation...", COMPLETE]
    position = 0
    for words in expected:
        heard = [index for index in range(position, len(said)) if words in said[index]]
        check(heard, "%r is not heard after %r: see screen-reader-speech.txt"
              % (words, said[position - 1] if position else "the start"))
        position = heard[0] + 1
    # After GTK's folder chooser, which is the desktop's, not the wizard's.
    unnamed = [event["role"] for event in recorded
               if event["event"] == "object:state-changed:focused" and event["on"]
               and not event["name"] and event["time"] > chooser_closed]
    check(not unnamed, "unnamed objects take the keyboard: %s" % unnamed)


def screen_reader_too_soon(environment):
    # The bus brings the events that tell when an object came 100 ms late and more under load, so
    # a press timed from them at 400 ms may already be past the settle time; accessibilityactionstest
    # presses at 400 and 499 ms on the scene's own clock.
    for after in (0.1, 0.25, 0.35):
        events = Events(environment, "too-soon-%d" % (after * 1000))
        try:
            wizard, reader = start(environment, "too-soon-%d" % (after * 1000), existing=(0,))
            reader.do(reader.find("push button", "Change"))
            since = time.monotonic()
            choose_shown_folder(wizard)
            question = reader.find("alert", FOLDER_QUESTION)
            pressed = press_soon(reader, events, since, "push button", "Continue", after)
            check(is_showing(question), "\"Continue\" of the folder question acted %.3f s after "
                  "it came" % pressed)
            reader.do(reader.find("push button", "Revert"))
            reader.gone(question)

            go_to_selection(reader)
            since = time.monotonic()
            reader.do(reader.find("push button", "Import"))
            pressed = press_soon(reader, events, since, "push button", "Continue", after)
            check(answers(wizard) == [], "\"Continue\" of the overwrite question acted %.3f s "
                  "after it came" % pressed)
            reader.do(reader.find("push button", "Continue"))
            since = time.monotonic()
            wait_until("the answer", lambda: answers(wizard) == ["shouldOverwrite: true"], 10)

            pressed = press_soon(reader, events, since, "push button", "Finish", after)
            check(wizard.process.poll() is None, "\"Finish\" acted %.3f s after it came" % pressed)
            reader.do(reader.find("push button", "Finish"))
            code = wizard.wait_for_exit(15)
            check(code == 0, "exit code %d after Finish" % code)
        finally:
            events.stop()


def deliberate_after_slide(environment):
    for after in (0.6, 0.65):
        wizard, reader = start(environment, "after-slide-%d" % (after * 1000), existing=(1,))
        keys = Keyboard(wizard, reader)
        keys.expect(["Tab", "Tab"], "push button", "Next")
        result = wizard.xdotool("key", "Return")
        check(result.returncode == 0, "xdotool key failed: %s" % result.stderr)
        # Timed from when the bus tells of the new page, which is no earlier than its first frame:
        # a slow build (the sanitizers') may take a good part of the half second to show it.
        box = reader.find("check box", PLATES[0])
        appeared = time.monotonic()
        # Where the box stands once the page has slid in (400 ms).
        time.sleep(max(0.0, appeared + 0.45 - time.monotonic()))
        time.sleep(max(0.0, appeared + after - time.monotonic()))
        click_on(wizard, box)
        time.sleep(0.3)
        check(not states(box).contains(pyatspi.STATE_CHECKED),
              "a click %g s after the selection page appeared did not untick the first plate"
              % after)

        keys.expect(["Tab", "Tab", "Tab", "Tab"], "push button", "Import")
        result = wizard.xdotool("key", "Return")
        check(result.returncode == 0, "xdotool key failed: %s" % result.stderr)
        reader.find("alert", overwrite_question(PACKAGES[1]))
        appeared = time.monotonic()
        time.sleep(max(0.0, appeared + after - time.monotonic()))
        result = wizard.xdotool("key", "Return")
        check(result.returncode == 0, "xdotool key failed: %s" % result.stderr)
        wait_until("the answer", lambda: answers(wizard) == ["shouldOverwrite: true"], 5)
        reader.find("label", COMPLETE)
        keys.expect([], "push button", "Finish")
        still_running(wizard, "the import")


SCENARIOS = [
    ("screen-reader-whole-import", screen_reader_whole_import),
    ("screen-reader-existing-packages", screen_reader_existing_packages),
    ("screen-reader-unticked-plate", screen_reader_unticked_plate),
    ("screen-reader-failed-copy", screen_reader_failed_copy),
    ("keyboard", keyboard),
    ("quick-typist", quick_typist),
    ("held-keys", held_keys),
    ("screen-reader-speech", screen_reader_speech),
    ("screen-reader-too-soon", screen_reader_too_soon),
    ("deliberate-after-slide", deliberate_after_slide),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--importer", help="required unless --list")
    parser.add_argument("--assets", help="the source tree's src/assets; required unless --list")
    parser.add_argument("--artifacts", help="screenshots and program output; required unless "
                        "--list")
    parser.add_argument("--keep", action="store_true", help="keep the temporary folder")
    e2e.add_scenario_arguments(parser)
    args = parser.parse_args()
    e2e.require(parser, args, ["--importer", "--assets", "--artifacts"])
    if e2e.listed(args, SCENARIOS):
        return 0
    args.windows = False
    for name in ("importer", "assets", "artifacts", "wine_prefix_template"):
        if getattr(args, name):
            setattr(args, name, os.path.abspath(getattr(args, name)))
    status = e2e.prepare_run(args, SCENARIOS, e2e.missing_tool(
        ("Xvfb", "wineboot", "wineserver", "xdotool", "import", "convert"))
        or e2e.missing_for_atspi())
    if status is not None:
        return status
    environment = e2e.Environment(args)
    started = time.monotonic()

    def setup():
        global pyatspi
        environment.start_x_server()
        environment.make_wine_prefix()
        environment.start_accessibility_bus()
        pyatspi = accessibilitysteps.pyatspi = e2e.pyatspi
        print("X display %s with the AT-SPI bus, Wine prefix ready after %.1f s"
              % (environment.display, time.monotonic() - started), flush=True)

    def picture_of_the_failure(environment):
        for wizard in environment.wizards:
            frame = wizard.grab() if wizard.process.poll() is None else None
            if frame:
                wizard.save(frame, "failure")

    scenarios = e2e.chosen(args, SCENARIOS)
    failed = e2e.run_scenarios(environment, scenarios, setup, picture_of_the_failure)
    return e2e.summary(failed, started, args.artifacts)


if __name__ == "__main__":
    sys.exit(main())
