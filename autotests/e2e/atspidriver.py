"""The wizard driven as a screen reader drives it: by accessible role and name over the AT-SPI
bus, never by position. The bus needs a D-Bus session and Xvfb started with -noreset, and
pyatspi needs the Python that Debian's python3-pyatspi is installed for.

Only objects whose state is showing and visible are acted on: Qt leaves the pages beneath the
current one in the tree.
"""

import importlib
import importlib.util
import os
import shutil
import signal
import subprocess
import sys
import time

import wizardendtoendtest as e2e
from wizardendtoendtest import check, wait_until

# What a user operates as one object.
CONTROL_ROLES = {"push button", "check box", "text", "progress bar"}

pyatspi = None  # imported once the accessibility bus runs; it connects when imported


def missing():
    """What this machine lacks for the bus, or None."""
    for tool in ("dbus-launch", "/usr/libexec/at-spi-bus-launcher", "xprop"):
        if not shutil.which(tool):
            return "%s is missing: scripts/setup.sh --tests installs it" % tool
    if not importlib.util.find_spec("pyatspi"):
        return ("pyatspi is missing for %s: scripts/setup.sh --tests installs python3-pyatspi"
                % sys.executable)
    return None


class AccessibleEnvironment(e2e.Environment):
    """The end-to-end test's environment with a D-Bus session and the AT-SPI bus on its X server."""

    def __init__(self, args, root=None):
        super().__init__(args, root)
        self.session_bus_pid = None
        self.bus_launcher = None

    def start_accessibility_bus(self):
        global pyatspi
        result = subprocess.run(["dbus-launch", "--sh-syntax"], env=self.env,
                                stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                timeout=20)
        check(result.returncode == 0, "dbus-launch failed: %s" % result.stderr)
        for line in result.stdout.splitlines():
            name, _, value = line.partition("=")
            value = value.rstrip(";").strip("'")
            if name == "DBUS_SESSION_BUS_ADDRESS":
                self.env[name] = value
            elif name == "DBUS_SESSION_BUS_PID":
                self.session_bus_pid = int(value)
        check(self.session_bus_pid and "DBUS_SESSION_BUS_ADDRESS" in self.env,
              "dbus-launch reported no session bus: %r" % result.stdout)
        log = open(os.path.join(self.args.artifacts, "at-spi-bus.log"), "wb")
        # It leaves the bus's address in the root window's AT_SPI_BUS, where Qt and pyatspi look
        # for it; Xvfb keeps the property only since it runs with -noreset.
        self.bus_launcher = subprocess.Popen(
            ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], env=self.env,
            stdin=subprocess.DEVNULL, stdout=log, stderr=log, start_new_session=True)

        def address():
            result = subprocess.run(["xprop", "-root", "AT_SPI_BUS"], env=self.env,
                                    stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                    timeout=10)
            return "unix:" in result.stdout
        wait_until("the AT-SPI bus on the X server", address, 20, interval=0.1)
        # Qt's bridge starts when a screen reader asks for it; there is none here.
        self.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        for name in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS"):
            os.environ[name] = self.env[name]
        pyatspi = importlib.import_module("pyatspi")

    def reader(self, wizard):
        return Reader(wizard) if self.bus_launcher else None

    def stop(self):
        for wizard in self.wizards:
            wizard.kill()
        if self.bus_launcher and self.bus_launcher.poll() is None:
            os.killpg(self.bus_launcher.pid, signal.SIGTERM)
            try:
                self.bus_launcher.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self.bus_launcher.pid, signal.SIGKILL)
                self.bus_launcher.wait(10)
        if self.session_bus_pid:
            try:
                os.kill(self.session_bus_pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        super().stop()


def states(accessible):
    return accessible.getState()


def is_showing(accessible):
    try:
        state = states(accessible)
        return state.contains(pyatspi.STATE_SHOWING) and state.contains(pyatspi.STATE_VISIBLE)
    except Exception:  # the object went away
        return False


def descendants(accessible):
    for index in range(accessible.childCount):
        child = accessible.getChildAtIndex(index)
        if child is not None:
            yield child
            yield from descendants(child)


def describe(accessible):
    if accessible is None:
        return "nothing"
    return "%s %r" % (accessible.getRoleName(), accessible.name)


class Reader:
    """The wizard as assistive technology sees it: its application on the AT-SPI bus."""

    def __init__(self, wizard):
        self.wizard = wizard
        self.application = wait_until("the wizard on the AT-SPI bus", self._find_application, 30,
                                      interval=0.1)
        # Read afresh each time: the test does not run the event loop that keeps a cache current.
        self.application.set_cache_mask(pyatspi.Atspi.Cache.NONE)

    def _find_application(self):
        self.wizard.ended_early()
        desktop = pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            application = desktop.getChildAtIndex(index)
            try:
                if application is not None \
                        and application.get_process_id() == self.wizard.process.pid:
                    return application
            except Exception:  # an application that has just left the bus
                continue
        return None

    def showing(self, roles=None):
        """Every showing object, in tree order."""
        return [accessible for accessible in descendants(self.application)
                if (roles is None or accessible.getRoleName() in roles) and is_showing(accessible)]

    def texts(self):
        return [label.name for label in self.showing({"label"})]

    def find(self, role, name, timeout=20):
        """Waits for a showing object; the application is on the bus before its controls are."""
        def found():
            self.wizard.ended_early()
            for accessible in self.showing({role}):
                if accessible.name == name:
                    return accessible
            return None
        return wait_until("%s %r" % (role, name), found, timeout, interval=0.1)

    def gone(self, accessible, timeout=10):
        """Waits until an object is no longer shown: a page transition shows both pages."""
        wait_until("%s to go" % describe(accessible), lambda: not is_showing(accessible), timeout,
                   interval=0.05)

    def focused(self):
        """The showing control that has the keyboard, if any."""
        for accessible in self.showing(CONTROL_ROLES):
            if states(accessible).contains(pyatspi.STATE_FOCUSED):
                return accessible
        return None

    def do(self, accessible, action="Press"):
        """A deliberate action, once what the window shows has settled."""
        check(is_showing(accessible), "%s is not shown" % describe(accessible))
        time.sleep(e2e.SETTLE_TIME + 0.5)
        self.do_anyway(accessible, action)

    def do_anyway(self, accessible, action="Press"):
        actions = accessible.queryAction()
        names = [actions.getName(index) for index in range(actions.nActions)]
        check(action in names, "%s offers %s, not %s" % (describe(accessible), names, action))
        actions.doAction(names.index(action))

    def press(self, name):
        """The button called name, once it shows and what the window shows has settled."""
        self.do(self.find("push button", name))
