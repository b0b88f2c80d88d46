"""The X driver: one start of the wizard on the test's X server, found by its window, clicked
with xdotool at points of the layout, closed as a window manager closes it, and its window's
pictures taken and compared; or its buttons pressed by role and name where it has a reader."""

import os
import re
import signal
import subprocess
import sys
import time

from .layout import HEIGHT, SETTLE_TIME, TITLE, WIDTH
from .waiting import Failure, check, wait_until

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "testlib"))
import x11_close_window  # noqa: E402 (found through the path above)


def close_like_window_manager(display, window):
    """What a window manager does when the user closes a window."""
    try:
        x11_close_window.close_like_window_manager(display, window)
    except x11_close_window.X11Error as error:
        raise Failure(str(error)) from None


def pick_in_gtk_chooser(wizard, chooser, folder):
    """GTK's folder chooser, given the keyboard as a window manager would give it: the folder's
    name typed into its location field, then Return."""
    wizard.xdotool("windowfocus", "--sync", str(chooser))
    wizard.xdotool("key", "ctrl+l")
    time.sleep(0.3)
    wizard.xdotool("type", "--delay", "30", folder)
    time.sleep(0.3)
    wizard.xdotool("key", "Return")


class Wizard:
    """One start of an executable under the test's X server, in a working folder of its own."""

    def __init__(self, environment, executable, name, with_wine_prefix=True):
        self.environment = environment
        self.name = name
        self.cwd = environment.working_folder(name)
        self.output_path = os.path.join(environment.args.artifacts, name + ".out")
        self.output = open(self.output_path, "wb")
        env = dict(environment.env)
        command = [executable]
        if environment.args.windows:
            # Qt's windows platform through Wine's X11 driver; Qt's warnings go to stderr as from
            # a console.
            command = ["wine", executable]
            env["WINEDLLOVERRIDES"] = "mscoree=;mshtml="
            # Wine passes WINEQT_* on as QT_*, and no QT_* of Linux' own.
            env["WINEQT_FORCE_STDERR_LOGGING"] = "1"
        else:
            env["QT_QPA_PLATFORM"] = "xcb"
        if not with_wine_prefix:
            del env["WINEPREFIX"]
        try:
            self.process = subprocess.Popen(command, cwd=self.cwd, env=env,
                                            stdin=subprocess.DEVNULL, stdout=self.output,
                                            stderr=subprocess.STDOUT, start_new_session=True)
        except OSError as error:
            self.output.close()
            raise Failure("cannot start %s: %s" % (executable, error))
        environment.wizards.append(self)
        self.window = None
        self.reader = None
        self.shot = 0
        self.size = (WIDTH, HEIGHT)  # of the window's pictures

    def kill(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait(10)
        self.output.close()

    def xdotool(self, *arguments):
        return subprocess.run(["xdotool", *arguments], env=self.environment.env,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=10)

    def visible_windows(self):
        """Mapped windows of this process, and mapped windows titled like the wizard."""
        found = set()
        for criterion in (["--pid", str(self.process.pid)], ["--name", "^%s$" % re.escape(TITLE)]):
            result = self.xdotool("search", "--onlyvisible", *criterion)
            found.update(int(line) for line in result.stdout.split())
        return found

    def ended_early(self):
        if self.process.poll() is not None:
            self.output.flush()
            raise Failure("%s ended with %d before the test was done (see %s)"
                          % (self.name, self.process.returncode, self.output_path))

    def wait_for_window(self, timeout=30):
        def found():
            self.ended_early()
            windows = self.visible_windows()
            return windows and sorted(windows)
        windows = wait_until("the wizard's window", found, timeout, interval=0.02)
        check(len(windows) == 1, "more than one window: %s" % windows)
        self.window = windows[0]
        return self.window

    def update_logs(self):
        return sorted(name for name in os.listdir(self.cwd) if name.endswith("_updateLog.log"))

    def log_text(self):
        logs = self.update_logs()
        check(len(logs) == 1, "expected one update log in %s, found %s" % (self.cwd, logs))
        with open(os.path.join(self.cwd, logs[0]), "rb") as log:
            text = log.read().decode("latin-1")
        if self.environment.args.windows:
            # A Windows text file: every line ends with CR LF.
            check("\n" not in text.replace("\r\n", ""), "the update log has a line end without CR")
            text = text.replace("\r\n", "\n")
        return text

    def save_window(self, window, label):
        """A screenshot of another window of the wizard's, such as a dialog."""
        self.shot += 1
        path = os.path.join(self.environment.args.artifacts,
                            "%s-%02d-%s.png" % (self.name, self.shot, label))
        subprocess.run(["import", "-window", str(window), path], env=self.environment.env,
                       stdin=subprocess.DEVNULL, capture_output=True, timeout=20)
        return path

    def geometry(self):
        result = self.xdotool("getwindowgeometry", "--shell", str(self.window))
        values = dict(line.split("=", 1) for line in result.stdout.decode().split())
        return tuple(int(values[key]) for key in ("X", "Y", "WIDTH", "HEIGHT"))

    def grab(self):
        result = subprocess.run(["import", "-window", str(self.window), "-depth", "8", "rgb:-"],
                                env=self.environment.env, stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=20)
        if result.returncode != 0 or len(result.stdout) != self.size[0] * self.size[1] * 3:
            return None
        return result.stdout

    def save(self, frame, label):
        self.shot += 1
        path = os.path.join(self.environment.args.artifacts,
                            "%s-%02d-%s.png" % (self.name, self.shot, label))
        return self.write_png(frame, path)

    def write_png(self, frame, path):
        # No time stamps, and the compression that import gives a window's picture: a picture
        # taken again keeps its bytes as long as its pixels stay.
        result = subprocess.run(["convert", "-size", "%dx%d" % self.size, "-depth", "8",
                                 "rgb:-", "-strip", "-quality", "85",
                                 "-define", "png:exclude-chunks=date,time", path],
                                input=frame, env=self.environment.env, capture_output=True,
                                timeout=20)
        check(result.returncode == 0, "convert failed for %s: %s" % (path, result.stderr))
        return path

    def wait_for_screen(self, label, predicate, timeout=20):
        """Waits until the window shows what predicate expects and has stopped changing (page
        transitions slide), so that a click lands on the page that is meant."""
        previous = None
        last = None
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            self.ended_early()
            frame = self.grab()
            if frame is not None:
                last = frame
                if predicate(frame):
                    if frame == previous:
                        self.save(frame, label)
                        return frame
                    previous = frame
                else:
                    previous = None
            time.sleep(0.15)
        where = self.save(last, "timeout-" + label) if last else "no screenshot"
        raise Failure("timed out waiting for the screen '%s' (last seen: %s)" % (label, where))

    def picture(self, name, predicate, timeout=10):
        """One of the README's pictures, name.png, once the page is there and has stayed the same
        for a while: a focus frame can follow the page, and Wine repaints late."""
        frame = self.wait_for_screen(name, predicate)
        deadline = time.monotonic() + timeout
        while True:
            time.sleep(0.3)
            later = self.grab()
            if later is not None and later == frame:
                break
            check(time.monotonic() < deadline, "the page '%s' did not settle" % name)
            frame = later
        return self.write_png(frame, os.path.join(self.environment.pictures, name + ".png"))

    def click(self, point, window=None):
        """A click in the wizard's window, or in another of its windows such as a dialog; in
        the wizard's, once what it shows has settled."""
        if window is None:
            time.sleep(SETTLE_TIME + 0.5)
        x, y = point
        result = self.xdotool("mousemove", "--window", str(window or self.window), str(x), str(y),
                              "click", "1")
        check(result.returncode == 0, "xdotool click failed: %s" % result.stderr)
        # Move away so that the button's hover look does not linger in later screenshots.
        self.xdotool("mousemove", "--window", str(self.window), "2", "2")

    def wait_for_exit(self, timeout):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure("%s did not end within %g s" % (self.name, timeout))



def press(wizard, name, point):
    """The button called name, by role and name where the wizard has a reader, else at point."""
    if wizard.reader:
        wizard.reader.press(name)
    else:
        wizard.click(point)


def wait_for_page(wizard, label, predicate, button):
    """The page that shows the button called button, or, by position, what predicate expects;
    then its screenshot, once the page transition is over."""
    if wizard.reader:
        wizard.reader.find("push button", button)
        predicate = bool
    wizard.wait_for_screen(label, predicate)
