"""The wizard as its pictures show it and its texts as a reader hears them: the window's size,
the click points and probe pixels at that size, the catalogue and the configuration file that an
import starts from and ends with, and the pages told apart by their pixels."""

import json
import os
import re

from .waiting import Failure

TITLE = "Tessaron VEXA2 Plate Importer"
WIDTH, HEIGHT = 640, 375

# Click points and probe pixels in window coordinates at the default size. The page area keeps
# 15 px from the window's left, right and bottom edges; its top follows the header's font, so only
# elements anchored to the page's bottom or centred in it are used.
PAGE_LEFT, PAGE_RIGHT, PAGE_BOTTOM = 15, WIDTH - 15, HEIGHT - 15
PAGE_TOP_ESTIMATE = 122  # logo top 40 + logo height 51 + date line + 15
NAV_BUTTON_WIDTH = (PAGE_RIGHT - PAGE_LEFT) / 1.5 / 5
# "Next" (introduction) and "Import" (selection): right and bottom margins 10.
NEXT = IMPORT = (round(PAGE_RIGHT - 10 - NAV_BUTTON_WIDTH / 2), PAGE_BOTTOM - 10 - 10)
# "Finish": right and bottom margins 20, width of its text; aim well inside its right part.
FINISH = (PAGE_RIGHT - 20 - 25, PAGE_BOTTOM - 20 - 10)
# The overwrite prompt's box: two thirds of the page, centred, so its bottom moves by only a third
# of any error in the page top estimate. Probed left of its buttons, below its message.
_BOX_BOTTOM = (PAGE_TOP_ESTIMATE + PAGE_BOTTOM) / 2 + (PAGE_BOTTOM - PAGE_TOP_ESTIMATE) / 3
PROMPT_BOX = (WIDTH // 2 - 180, round(_BOX_BOTTOM - 50))
LIST_PANEL = (WIDTH // 2, PAGE_BOTTOM - 10 - 25 - 10 - 20)  # selection page, below the rows
# "Change" (introduction): right margin 10; its height follows the text above it, so the test
# looks for it down this column. "Continue" on the folder confirmation: right and bottom margins 15
# inside the prompt's box.
CHANGE_X = round(PAGE_RIGHT - 10 - NAV_BUTTON_WIDTH / 2)
CONTINUE = (round(WIDTH / 2 + (PAGE_RIGHT - PAGE_LEFT) / 1.5 / 2 - 15 - 40),
            round(_BOX_BOTTOM - 15 - 12))
# "Revert" on the folder confirmation ("Skip" on the overwrite prompt): as wide as the navigation
# buttons, 15 px left of "Continue".
REVERT = (round(CONTINUE[0] - NAV_BUTTON_WIDTH - 15), CONTINUE[1])
PROGRESS_BAR = (WIDTH // 2, 178)  # progress page; background on the completion page

BACKGROUND = (0x22, 0x22, 0x22)
LIST_PANEL_COLOUR = (0x49, 0x49, 0x49)
PROMPT_BOX_COLOUR = (0x3D, 0x3D, 0x3D)

# The plates, guides and folders as the tests' facts file writes them out.
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "facts.json"),
          encoding="utf-8") as _facts:
    FACTS = json.load(_facts)
INSTALLATION = tuple(FACTS["installationFolder"].split("\\")[1:])  # below the drive
CATALOGUE_NAMES = [plate["name"] for plate in FACTS["catalogue"]]
CATALOGUE_PACKAGES = [plate["packageFile"] for plate in FACTS["catalogue"]]
REPLACEMENT_PACKAGE = FACTS["replacementPlate"]["packageFile"]
GUIDES = FACTS["guides"]
WITHDRAWN = [tuple(path.strip("\\").split("\\")) for path in FACTS["withdrawnFiles"]]
CUSTOM_PACKAGE = "Z27X-09-0201.PlateDefinition"  # a package of the user's own, to be left alone
_CUSTOM_TEXT = b"Z27X-09 - Custom Plate/Manifold KR/" + CUSTOM_PACKAGE.encode()
_WITHDRAWN_TEXTS = [text.encode() for text in FACTS["withdrawnEnableTexts"]]

CONFIG_BEFORE = (
    b"[General]\r\n"
    b"Language=en\r\n"
    b"PlateNames=" + b",".join([_WITHDRAWN_TEXTS[1], _CUSTOM_TEXT, _WITHDRAWN_TEXTS[0]]) + b"\r\n"
    b"LastProtocol=C:\\Data\\Protocols\\run 12.prt\r\n"
    b"\r\n"
    b"[Window]\r\n"
    b"Geometry=@ByteArray(\\x1\\xd9\\xd0\\xcb)\r\n")
# Sorted by bytes, as the wizard sorts the line.
PLATE_NAMES_AFTER = b"PlateNames=" + b",".join(sorted(
    [plate["enableText"].encode() for plate in FACTS["catalogue"]]
    + [FACTS["replacementPlate"]["enableText"].encode(), _CUSTOM_TEXT]))
CONFIG_AFTER = CONFIG_BEFORE.replace(CONFIG_BEFORE.split(b"\r\n")[2], PLATE_NAMES_AFTER)

# What the wizard says, as a reader finds and hears it.
DEFAULT_FOLDER = FACTS["installationFolder"]
FOLDER_QUESTION = ("Changing folder location may prevent files from properly updating. Would you "
                   "like to continue or revert back to default location?")
COMPLETE = "Installation Complete!"
FAILED = "Installation Failed..."


def overwrite_question(package):
    return ("An existing file name already exists for \\Plates\\%s, overwriting may cause any "
            "custom loading protocols to be deleted. Would you like to continue or skip?" % package)


def failure_text(package, windows=False):
    """The failure page's text: the Windows build asks for administrator rights, the Linux build
    for the Wine prefix's owner."""
    advice = ("please try again as administrator." if windows
              else "please check that you own the Wine prefix and try again.")
    return "Installation failed to install: \\Plates\\%s. Installation aborted, %s" % (package,
                                                                                        advice)


# How long whatever appears in the wizard's window takes no input; a deliberate user waits longer.
SETTLE_TIME = 0.5

LOG_NAME = re.compile(r"^\d{2}-\w{3}-\d{4}-\d{2}_\d{2}_updateLog\.log$")


def pixel(frame, point):
    x, y = point
    offset = (y * WIDTH + x) * 3
    return tuple(frame[offset:offset + 3])


def shows_intro(frame):
    return pixel(frame, NEXT) != BACKGROUND and pixel(frame, LIST_PANEL) == BACKGROUND


def shows_selection(frame):
    return pixel(frame, LIST_PANEL) == LIST_PANEL_COLOUR and pixel(frame, IMPORT) != BACKGROUND


def shows_prompt(frame):
    return pixel(frame, PROMPT_BOX) == PROMPT_BOX_COLOUR


def shows_completion(frame):
    return pixel(frame, PROGRESS_BAR) == BACKGROUND and pixel(frame, FINISH) != BACKGROUND \
        and pixel(frame, LIST_PANEL) == BACKGROUND


def find_change_button(frame):
    """The first stretch down the "Change" column that is as tall as a button: text above it is
    shorter."""
    run = 0
    for y in range(PAGE_TOP_ESTIMATE - 40, PAGE_BOTTOM):
        run = run + 1 if pixel(frame, (CHANGE_X, y)) != BACKGROUND else 0
        if run == 18:
            return (CHANGE_X, y - 8)
    raise Failure("no \"Change\" button down x = %d" % CHANGE_X)
