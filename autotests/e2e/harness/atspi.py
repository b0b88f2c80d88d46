"""The AT-SPI reader: the wizard as assistive technology sees it on the accessibility bus, its
showing objects found and pressed by role and name.

pyatspi needs the Python that Debian's python3-pyatspi is installed for, and connects to the bus
as it is imported: the environment imports it once the bus runs. Only objects whose state is
showing and visible are acted on: Qt leaves the pages beneath the current one in the tree."""

import importlib.util
import sys
import time

from .layout import SETTLE_TIME
from .waiting import check, missing_tool, wait_until

# What a user operates as one object.
CONTROL_ROLES = {"push button", "check box", "text", "progress bar"}

pyatspi = None  # imported once the accessibility bus runs; it connects when imported


def missing_for_atspi():
    """What this machine lacks for the bus, or None."""
    tool = missing_tool(("dbus-launch", "/usr/libexec/at-spi-bus-launcher", "xprop"))
    if tool:
        return tool
    if not importlib.util.find_spec("pyatspi"):
        return ("pyatspi is missing for %s: scripts/setup.sh --tests installs python3-pyatspi"
                % sys.executable)
    return None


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
    """The wizard as assistive technology sees it: its application on the AT-SPI bus. The folder
    chooser is GTK's, which registers the same process on the bus a second time: toolkit "gtk"
    reads that one."""

    def __init__(self, wizard, toolkit="Qt"):
        self.wizard = wizard
        self.toolkit = toolkit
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
                        and application.get_process_id() == self.wizard.process.pid \
                        and application.get_toolkit_name() == self.toolkit:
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
        time.sleep(SETTLE_TIME + 0.5)
        self.do_anyway(accessible, action)

    def do_anyway(self, accessible, action="Press"):
        actions = accessible.queryAction()
        names = [actions.getName(index) for index in range(actions.nActions)]
        check(action in names, "%s offers %s, not %s" % (describe(accessible), names, action))
        actions.doAction(names.index(action))

    def press(self, name):
        """The button called name, once it shows and what the window shows has settled."""
        self.do(self.find("push button", name))
