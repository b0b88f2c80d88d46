"""What the end-to-end tests share, one job a module:

  layout       the wizard's layout as the pictures probe it, the catalogue and configuration file
               an import starts from and ends with, and the wizard's texts as a reader hears them
  waiting      failing, waiting with a bound, the tools and process groups the other parts start
  environment  where a test's wizards run: a temporary HOME, the Wine prefix (made by wineboot or
               copied from wineprefixtemplate.py's), Xvfb, a D-Bus session with the AT-SPI bus,
               openbox when a test wants a window manager
  xdriver      one start of the wizard, driven by position with xdotool, its window's pictures
  atspi        the wizard driven by accessible role and name over AT-SPI
  orca         Orca listening to it
  imports      the whole import that several tests run and check
  runner       a scenario file's command line and run: --list, --scenario, PASS or FAIL each

A scenario file imports the package and finds every part's names on it (harness.Wizard,
harness.pyatspi once the bus runs); the package imports no scenario file.
"""

from .layout import *  # noqa: F401,F403
from .waiting import *  # noqa: F401,F403
from .xdriver import *  # noqa: F401,F403
from .environment import *  # noqa: F401,F403
from .atspi import *  # noqa: F401,F403
from .orca import *  # noqa: F401,F403
from .imports import *  # noqa: F401,F403
from .runner import *  # noqa: F401,F403

# Imported once the accessibility bus runs, into the AT-SPI reader's module: read from there.
del pyatspi  # noqa: F821 (the AT-SPI reader's, still None)


def __getattr__(name):
    if name == "pyatspi":
        return atspi.pyatspi  # noqa: F405 (the module, imported above)
    raise AttributeError("module %r has no attribute %r" % (__name__, name))
