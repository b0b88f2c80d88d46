"""The wizard as its pictures show it and its texts as a reader hears them: the window's size,
the click points and probe pixels at that size, the catalogue and the configuration file that an
import starts from and ends with, and the pages told apart by their pixels."""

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

INSTALLATION = ("Program Files (x86)", "QNT Veridalis", "Tessaron", "VEXA2")
CATALOGUE_PACKAGES = ["R27K-04-0201.PlateDefinition", "H27K-01-0201.PlateDefinition",
                      "D27W-01-0201.PlateDefinition"]
REPLACEMENT_PACKAGE = "R27N-01-0201.PlateDefinition"
GUIDES = ["H27K-01", "H27P-03", "R27K-04", "H27B-03", "H27J-02", "R27G-02", "D27W-01", "D27S-03",
          "R27N-01"]
WITHDRAWN = [("Help", "R27V-02 User Guide.pdf"), ("Plates", "R27V-02-0201.PlateDefinition"),
             ("Plates", "G27S-01-0201.PlateDefinition")]
CUSTOM_PACKAGE = "Z27X-09-0201.PlateDefinition"  # a package of the user's own, to be left alone

CONFIG_BEFORE = (
    b"[General]\r\n"
    b"Language=en\r\n"
    b"PlateNames=G27S-01 - Plate for Algal Cells/Manifold KR/G27S-01-0201.PlateDefinition,"
    b"Z27X-09 - Custom Plate/Manifold KR/Z27X-09-0201.PlateDefinition,"
    b"R27V-02 - Plate for Budding Cells/Manifold KR/R27V-02-0201.PlateDefinition\r\n"
    b"LastProtocol=C:\\Data\\Protocols\\run 12.prt\r\n"
    b"\r\n"
    b"[Window]\r\n"
    b"Geometry=@ByteArray(\\x1\\xd9\\xd0\\xcb)\r\n")
PLATE_NAMES_AFTER = (
    b"PlateNames="
    b"D27W-01 - VEXA Mesh Trap Plate/Manifold KR/D27W-01-0201.PlateDefinition,"
    b"H27K-01 - VEXA Narrow Trap Plate 12um/Manifold KR/H27K-01-0201.PlateDefinition,"
    b"R27K-04 - VEXA Narrow Trap Plate 4um/Manifold KR/R27K-04-0201.PlateDefinition,"
    b"R27N-01 - Plate for Budding Cells/Manifold KR/R27N-01-0201.PlateDefinition,"
    b"Z27X-09 - Custom Plate/Manifold KR/Z27X-09-0201.PlateDefinition")
CONFIG_AFTER = CONFIG_BEFORE.replace(CONFIG_BEFORE.split(b"\r\n")[2], PLATE_NAMES_AFTER)

# What the wizard says, as a reader finds and hears it.
DEFAULT_FOLDER = "C:\\Program Files (x86)\\QNT Veridalis\\Tessaron\\VEXA2"
FOLDER_QUESTION = ("Changing folder location may prevent files from properly updating. Would you "
                   "like to continue or revert back to default location?")
COMPLETE = "Installation Complete!"
FAILED = "Installation Failed..."


def overwrite_question(package):
    return ("An existing file name already exists for \\Plates\\%s, overwriting may cause any "
            "custom loading protocols to be deleted. Would you like to continue or skip?" % package)


def failure_text(package):
    return ("Installation failed to install: \\Plates\\%s. Installation aborted, please try again "
            "as administrator." % package)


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
