"""The whole import that several tests run and check: the wizard started and its update log's
start entry checked, Next, Import, Finish, and the installed files, the rewritten VEXA2.ini and
the update log read back."""

import filecmp
import os
import re
import stat

from .environment import read
from .layout import (CATALOGUE_PACKAGES, CONFIG_AFTER, CUSTOM_PACKAGE, FACTS, FINISH, GUIDES,
                     HEIGHT, IMPORT, LOG_NAME, NEXT, PLATE_NAMES_AFTER, REPLACEMENT_PACKAGE, WIDTH,
                     WITHDRAWN, shows_completion, shows_intro, shows_selection)
from .waiting import check, wait_until
from .xdriver import Wizard, press, wait_for_page

def start_and_check_start_entry(environment, name, with_wine_prefix=True, by_position=False):
    wizard = Wizard(environment, environment.args.importer, name, with_wine_prefix)
    wizard.wait_for_window()
    # The update log writer is created with the scene, before the window is shown.
    logs = wizard.update_logs()
    check(len(logs) == 1, "when the window showed, the working folder held %s" % logs)
    check(LOG_NAME.match(logs[0]), "unexpected update log name %s" % logs[0])
    lines = wizard.log_text().split("\n")
    check(len(lines) >= 2 and lines[1] == "Log file init...",
          "the update log does not begin with the start entry: %r" % lines[:2])
    check(re.match(r"^\w{3} \w{3} {1,2}\d{1,2} \d{2}:\d{2}:\d{2} \d{4}$", lines[0]),
          "the start entry's first line is no date and time: %r" % lines[0])
    geometry = wizard.geometry()
    check(geometry[2:] == (WIDTH, HEIGHT), "window size %dx%d" % geometry[2:])
    if not by_position:
        wizard.reader = environment.reader(wizard)
    wait_for_page(wizard, "intro", shows_intro, "Next")
    return wizard


def whole_import(environment, scenario="whole-import", with_wine_prefix=True, choose=None):
    """choose, when given, picks another installation folder on the introduction page."""
    environment.reset_target()
    for folder, name in WITHDRAWN:
        environment.put(folder, name, b"withdrawn " + name.encode())
    environment.put("Plates", CUSTOM_PACKAGE, b"the user's own plate")
    environment.put("Help", FACTS["catalogue"][0]["guideFile"], b"an older edition")

    wizard = start_and_check_start_entry(environment, scenario, with_wine_prefix)
    if choose:
        choose(environment, wizard)
    press(wizard, "Next", NEXT)
    wait_for_page(wizard, "selection", shows_selection, "Import")
    press(wizard, "Import", IMPORT)
    wait_until("the end of the run in the update log",
               lambda: wizard.ended_early() or "\nFinal file: " in wizard.log_text(), 30)
    wait_for_page(wizard, "completion", shows_completion, "Finish")
    press(wizard, "Finish", FINISH)
    code = wizard.wait_for_exit(15)
    check(code == 0, "exit code %d after Finish" % code)

    assets = environment.args.assets
    plates = os.path.join(environment.installation, "Plates")
    help_folder = os.path.join(environment.installation, "Help")
    expected_plates = sorted(CATALOGUE_PACKAGES + [REPLACEMENT_PACKAGE, CUSTOM_PACKAGE])
    check(sorted(os.listdir(plates)) == expected_plates, "Plates holds %s" % os.listdir(plates))
    expected_guides = sorted(GUIDES)
    check(sorted(os.listdir(help_folder)) == expected_guides,
          "Help holds %s" % os.listdir(help_folder))
    installed = [(os.path.join(plates, name), os.path.join(assets, "PlateDefinitions", name))
                 for name in CATALOGUE_PACKAGES + [REPLACEMENT_PACKAGE]]
    installed += [(os.path.join(help_folder, name), os.path.join(assets, "UserManuals", name))
                  for name in expected_guides]
    for path, asset in installed:
        check(filecmp.cmp(path, asset, shallow=False), "%s differs from %s" % (path, asset))
        mode = stat.S_IMODE(os.stat(path).st_mode)
        check(mode & 0o222 == 0, "%s is writable (mode %o)" % (path, mode))
    check(read(os.path.join(plates, CUSTOM_PACKAGE)) == b"the user's own plate",
          "the user's own package was changed")

    config = read(environment.config_file)
    check(config == CONFIG_AFTER, "VEXA2.ini after the import:\n%r\nexpected:\n%r"
          % (config, CONFIG_AFTER))

    log = wizard.log_text()
    check(log.count("doNextFileCopy succeeded\n") == 3, "the log does not show three copies")
    check("New replacement: " + PLATE_NAMES_AFTER.decode() + "\n" in log,
          "the log does not show the new PlateNames line")
    check("FAIL" not in log, "the log reports a failure")
    return wizard
