"""The steps that accessibilitytest's scenarios are made of: the wizard started and read page by
page as a screen reader reads it, the AT-SPI events that a screen reader speaks from recorded
(atspirecorder.py), what it would say from them, and the keys that a keyboard-only user types.

pyatspi is the harness's, set here by accessibilitytest once the accessibility bus runs.
"""

import json
import os
import shutil
import subprocess
import sys
import time

import harness as e2e
from harness import (COMPLETE, DEFAULT_FOLDER, FAILED, check, describe, is_showing,
                     overwrite_question, states, wait_until)

PLATES = e2e.CATALOGUE_NAMES
PACKAGES = e2e.CATALOGUE_PACKAGES
EARLIER = b"an earlier release"

HEADER = ["Tessaron\u00ae Plate Definition Update", "Last Updated on 26-07-2020"]
INTRO_TEXTS = [
    "Importer tool will copy new plate files & user guide into the default Tessaron software "
    "folder. Importer updates software library with our most recently launched plate files.",
    "Installation Path:",
    "Changing folder location may prevent files from properly updating"]
INSTRUCTIONS = (
    "To enable newly imported plates, please OPEN Tessaron\u00ae software, SELECT \u201cTools\u201d "
    "from the toolbar,  SELECT \u201cPlate Types\u201d in the drop down menu,  CHECK (or UNCHECK) "
    "desired plates, CLICK \u201cOK\u201d to complete update process.")


# What a user reads as one object; each must be named.
NAMED_ROLES = e2e.CONTROL_ROLES | {"label", "alert", "image"}

pyatspi = None  # the harness's, once the accessibility bus runs

RECORDER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "atspirecorder.py")


class Reader(e2e.Reader):
    def verify_page(self, texts, focused):
        """What a screen reader finds on the page: named controls, the page's texts, and the
        keyboard on the control that the page gives it to."""
        for accessible in self.showing(NAMED_ROLES):
            check(accessible.name.strip(), "a showing %s has no name" % accessible.getRoleName())
        shown = self.texts()
        for text in HEADER + texts:
            check(text in shown, "no text %r among %s" % (text, shown))
        role, name = focused
        has_focus = wait_until("the keyboard on %s %r" % focused, self.focused, 5)
        check((has_focus.getRoleName(), has_focus.name) == focused,
              "%s has the keyboard, not %s %r" % (describe(has_focus), role, name))


def field_text(accessible):
    text = accessible.queryText()
    return text.getText(0, text.characterCount)


class Events:
    """The AT-SPI events that a screen reader speaks from, recorded while a scenario runs."""

    def __init__(self, environment, name):
        self.path = os.path.join(environment.args.artifacts, name + "-events.jsonl")
        self.recorder = subprocess.Popen([sys.executable, RECORDER, self.path],
                                         env=environment.env, stdin=subprocess.DEVNULL,
                                         stdout=subprocess.PIPE, text=True)
        check(self.recorder.stdout.readline().strip() == "listening",
              "the event recorder did not start")

    def read(self, settle=0.5):
        time.sleep(settle)  # for the events still on their way
        with open(self.path) as events:
            return [json.loads(line) for line in events]

    def stop(self):
        self.recorder.kill()
        self.recorder.wait(10)


def spoken(events):
    """What a screen reader says from the events: the control that gets the keyboard, with its
    name and description; an alert or a notification as it shows; a new name or description of
    the control that has the keyboard (Qt 5 has no live regions)."""
    said = []
    focused = None
    for event in events:
        kind = event["event"]
        if kind == "object:state-changed:focused":
            if event["on"]:
                focused = event["object"]
                said.append(" ".join(part for part in (event["name"], event["role"],
                                                       event["description"]) if part))
        elif kind == "object:state-changed:showing":
            if event["on"] and event["role"] in ("alert", "notification"):
                said.append(event["name"])
        elif event["object"] == focused:
            said.append(event["name"] if kind.endswith("accessible-name")
                        else event["description"])
    return said


def shown_for(events, role, name):
    """How long each object of that role and name was shown, in seconds, by the recorded
    events."""
    durations = []
    since = None
    for event in events:
        if event["event"] == "object:state-changed:showing" and event["role"] == role \
                and event["name"] == name:
            if event["on"]:
                since = event["time"]
            elif since is not None:
                durations.append(event["time"] - since)
                since = None
    return durations


def start(environment, name, existing=(), in_place_of=(), without_plates=False):
    """A fresh installation, where the catalogue rows in existing hold an earlier package and a
    folder stands in the place of those in in_place_of, or one without a Plates folder, where
    the first copy fails at once; then the wizard."""
    environment.reset_target()
    if without_plates:
        shutil.rmtree(os.path.join(environment.installation, "Plates"))
    for row in existing:
        environment.put("Plates", PACKAGES[row], EARLIER)
    for row in in_place_of:
        os.makedirs(os.path.join(environment.installation, "Plates", PACKAGES[row]))
    wizard = e2e.Wizard(environment, environment.args.importer, name)
    wizard.wait_for_window()
    reader = Reader(wizard)
    reader.find("push button", "Next")
    return wizard, reader


def verify_intro(reader):
    reader.verify_page(INTRO_TEXTS, ("text", "Installation Path:"))
    check(reader.find("image", "KORVA"), "the logo is not named")
    field = reader.find("text", "Installation Path:")
    check(field_text(field) == DEFAULT_FOLDER, "the path field reads %r" % field_text(field))


def go_to_selection(reader):
    """"Next", then the selection page as read: one check box per plate, each ticked."""
    next_button = reader.find("push button", "Next")
    reader.do(next_button)
    reader.gone(next_button)
    reader.verify_page(["Plates to add:"], ("check box", PLATES[0]))
    boxes = reader.showing({"check box"})
    check([box.name for box in boxes] == PLATES,
          "the check boxes read %s" % [box.name for box in boxes])
    for box in boxes:
        check(states(box).contains(pyatspi.STATE_CHECKED), "%s is not ticked" % box.name)
    return boxes


def finish(wizard, reader, title, body):
    """The last page as read, then "Finish"."""
    reader.find("label", title)
    reader.verify_page([title, body], ("push button", "Finish"))
    button = reader.find("push button", "Finish")
    # A screen reader reads the description with the focused button: it tells how the run ended.
    check(button.description == title + " " + body,
          "\"Finish\" is described as %r" % button.description)
    other = FAILED if title == COMPLETE else COMPLETE
    check(other not in reader.texts(), "the page also reads %r" % other)
    reader.do(button)
    code = wizard.wait_for_exit(15)
    check(code == 0, "exit code %d after Finish" % code)


def installed(environment, row):
    return e2e.read(os.path.join(environment.installation, "Plates", PACKAGES[row]))


def asset(environment, row):
    return e2e.read(os.path.join(environment.args.assets, "PlateDefinitions", PACKAGES[row]))


PICKED = "picked installation"  # in the home folder, where the chooser opens


def choose_shown_folder(wizard):
    """GTK's folder chooser, given the keyboard as a window manager would give it (there is none
    here): a folder of the home folder, where it opens, typed into its location field. Returns
    the folder as the wizard shows it."""
    folder = os.path.join(wizard.environment.home, PICKED)
    os.makedirs(folder, exist_ok=True)
    chooser = wait_until("the folder chooser", lambda: sorted(
        wizard.visible_windows() - {wizard.window}), 20)[0]
    time.sleep(e2e.SETTLE_TIME + 0.5)
    e2e.pick_in_gtk_chooser(wizard, chooser, PICKED)
    wait_until("the folder chooser to close",
               lambda: chooser not in wizard.visible_windows(), 10)
    return folder[1:].replace("/", "\\")


def plate_names(environment):
    for line in e2e.read(environment.config_file).split(b"\r\n"):
        if line.startswith(b"PlateNames="):
            return line.decode()
    return ""


def check_progress_bar(reader, step, done):
    """Over AT-SPI the bar is named by what it is, since the steps are heard as notifications,
    and described by how far the run is."""
    bar = reader.find("progress bar", "Import progress")
    check(bar.description == done, "the bar at %r is described as %r" % (step, bar.description))


def toggle_covered(reader, boxes):
    """"Toggle" on the check boxes of the selection page, covered by a question or a last page,
    changes nothing."""
    time.sleep(e2e.SETTLE_TIME + 0.5)
    for box in boxes:
        check(not is_showing(box), "%s still shows" % box.name)
        reader.do_anyway(box, "Toggle")
    time.sleep(0.3)
    for box in boxes:
        check(states(box).contains(pyatspi.STATE_CHECKED), "\"Toggle\" cleared the covered %s"
              % box.name)


class Keyboard:
    """Keys as the user types them, into the window that has the keyboard."""

    def __init__(self, wizard, reader):
        self.wizard = wizard
        self.reader = reader
        result = wizard.xdotool("windowfocus", "--sync", str(wizard.window))
        check(result.returncode == 0, "xdotool windowfocus failed: %s" % result.stderr)

    def type(self, *keys, delay=100):
        """Sends the keys delay ms apart, the first once what the window shows has settled;
        then, once any page transition is over, the keyboard must be on a showing control that
        is named."""
        time.sleep(e2e.SETTLE_TIME + 0.5)
        for index, key in enumerate(keys):
            # One stroke at a time: xdotool's own delay splits the time between the press and
            # the release, and its events may come without time stamps.
            if index:
                time.sleep(delay / 1000)
            result = self.wizard.xdotool("key", key)
            check(result.returncode == 0, "xdotool key failed: %s" % result.stderr)
        time.sleep(0.8)
        self.wizard.ended_early()
        focused = self.reader.focused()
        check(focused is not None, "after %s no shown control has the keyboard" % " ".join(keys))
        check(focused.name, "after %s an unnamed %s has the keyboard"
              % (" ".join(keys), focused.getRoleName()))
        return focused

    def expect(self, keys, role, name, delay=100):
        focused = self.type(*keys, delay=delay)
        check((focused.getRoleName(), focused.name) == (role, name),
              "after %s the keyboard is on %s, not %s %r"
              % (" ".join(keys), describe(focused), role, name))
        return focused


def answers(wizard):
    return [line for line in wizard.log_text().split("\n") if line.startswith("shouldOverwrite: ")]


def verify_settled(events):
    """No question was answered before it had been shown for the settle time."""
    for package in PACKAGES:
        for shown in shown_for(events, "alert", overwrite_question(package)):
            # The events come to the recorder late by about the same time.
            check(shown >= e2e.SETTLE_TIME - 0.05, "the question on %s was answered after %.3f s"
                  % (package, shown))


def still_running(wizard, after, may_end=False):
    """The last page is there: a key that came too early has not closed it. One that came the
    settle time after the first may have, if the page was there by then."""
    time.sleep(1)
    if may_end and wizard.process.poll() is not None:
        check(wizard.process.returncode == 0, "exit code %d" % wizard.process.returncode)
        return
    check(wizard.process.poll() is None, "the wizard ended after %s" % after)
    result = wizard.xdotool("key", "Return")
    check(result.returncode == 0, "xdotool key failed: %s" % result.stderr)
    code = wizard.wait_for_exit(15)
    check(code == 0, "exit code %d after Return on Finish" % code)


def press_twice(wizard, key, gap):
    """A deliberate press, then the same key again gap ms later."""
    time.sleep(e2e.SETTLE_TIME + 0.5)
    for press in range(2):
        if press:
            time.sleep(gap / 1000)
        result = wizard.xdotool("key", key)
        check(result.returncode == 0, "xdotool key failed: %s" % result.stderr)


def press_soon(reader, events, since, role, name, after):
    """"Press" on the object after seconds from when it came (its first event on the bus since
    since, or that of the question that holds it, whichever is first: the keyboard may reach it
    later), or as soon as the test finds it on the bus; that must be within the settle time.
    Returns how long after it came the press went out."""
    accessible = reader.find(role, name, timeout=20)

    def first_events():
        return sorted(event["time"] for event in events.read(settle=0)
                      if event["time"] >= since and (
                          (event["role"], event["name"]) == (role, name)
                          or (event["role"] == "alert"
                              and event["event"] == "object:state-changed:showing"
                              and event["on"])))
    # The recorder may hear of it after the test has found it.
    came = wait_until("an event of %s %r on the bus" % (role, name), first_events, 5, 0.01)
    time.sleep(max(0.0, came[0] + after - time.monotonic()))
    pressed = time.monotonic()
    check(pressed - came[0] < e2e.SETTLE_TIME - 0.05,
          "the bus is too slow under this load: %s %r found %.3f s after it came"
          % (role, name, pressed - came[0]))
    reader.do_anyway(accessible)
    time.sleep(0.4)
    return pressed - came[0]


def click_on(wizard, accessible):
    """A click in the middle of the object, at once. (Qt's bridge gives window coordinates
    wrong; the screen's are right.)"""
    x, y, width, height = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    left, top = wizard.geometry()[:2]
    wizard.click((x - left + width // 2, y - top + height // 2), window=wizard.window)
