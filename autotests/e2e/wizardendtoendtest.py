#!/usr/bin/env python3
"""The built wizard as a person uses it: a real X server (Xvfb), a real Wine prefix made by
wineboot, its buttons pressed, and the results read back from the prefix's drive_c.

On Linux the buttons are found and pressed by accessible role and name over the AT-SPI bus
(harness's AT-SPI driver), so this test runs with the Python that Debian's python3-pyatspi is
installed for.
Where there is no such bus, clicks sent with xdotool land on points worked out from the layout:
with --windows, where the importer is the Windows executable started with wine in the same
prefix, and in the pictures scenarios, which take the README's pictures as --screenshots does.

Scenarios:
  whole-import   Next, Import, Finish: installed files, rewritten VEXA2.ini, update log, exit 0.
  bottle-found-at-start
                 the same without WINEPREFIX: the wizard finds the installation in the Bottles
                 prefix (where the Wine prefix is made) and leaves ~/.wine's own VEXA2.ini alone.
  crossover-found-at-start
                 the same with the prefix turned into a CrossOver bottle, whose Windows profile is
                 "crossover": the plates are registered in that profile's VEXA2.ini.
  close-*        the window closed as a window manager closes it, on several pages: exit 0.
  close-during-import
                 closed right after a copy and again at the overwrite question: the window stays
                 open, the run goes on to its last page once the question is answered, the update
                 log records both requests; closed then, it ends.
  small-window   the window resized to 320 x 180 keeps its minimum size, 640 x 375 (Linux build).
  broken-scene   the wizard built with a main scene that the QML engine refuses: -1, no window.
  pictures-import
                 every page of an import for the README, with a package installed earlier: a
                 folder picked with "Change" and reverted, the overwrite prompt answered with
                 "Continue", "Finish".
  pictures-failed-copy
                 a folder where a package goes: its copy fails, the failure page, "Finish".

Every wait is bounded, every process started here is ended here, and nothing outside a temporary
folder is written (HOME, the Wine prefix and the working folders all live in it). Screenshots of
every step and the wizard's own output are kept in the artifacts folder, the README's pictures in
its screenshots/.

--list prints the scenarios' names, --scenario NAME runs one (again for more; ctest runs each
alone, as wizardendtoendtest/NAME), and --wine-prefix-template copies the Wine prefix that
wineprefixtemplate.py made instead of running wineboot.

With --screenshots FOLDER only the two pictures scenarios run, and the README's pictures go to
FOLDER (docs/screenshots, or docs/screenshots/windows with --windows), drawn by the software
renderer in a temporary folder of fixed name, so that they change only when the wizard's look has.
"""

import argparse
import os
import shutil
import signal
import sys
import tempfile
import time

import harness
from harness import (CATALOGUE_PACKAGES, CONFIG_AFTER, CONFIG_BEFORE, CONTINUE, FINISH, IMPORT,
                     Failure,
                     INSTALLATION, NEXT, REVERT, Environment, Wizard, check,
                     close_like_window_manager, find_change_button, press, read, run_scenarios,
                     shows_completion, shows_intro, shows_prompt, shows_selection,
                     start_and_check_start_entry, summary, wait_for_page, wait_until,
                     whole_import)

PICKED_FOLDER = "picked installation"  # in the Wine user's home, picked with "Change"
# Picked for the folder confirmation's picture, in the home folder that the chooser opens in; the
# path shown begins with the temporary folder's, whose name is therefore fixed in --screenshots.
FOLDER_IN_PICTURES = "vexa2 backup"
SCREENSHOTS_ROOT = "vexa-plate-importer-screenshots"


# --- Scenarios -------------------------------------------------------------------------------------

def pick_folder(environment, wizard, folder):
    """"Change", and folder picked in the chooser, which opens in the user's home folder: Wine's
    own chooser under --windows, else GTK's, which the wizard asks for where no desktop names a
    platform theme.
    Returns the folder as the wizard shows it, once the wizard has it.

    Wine's chooser gets the folder's name typed into it: the virtual display has no window manager
    to give the keyboard to a window, and xdotool sends no shifted characters to Wine there, so a
    click focuses the name field and the name is lower case."""
    wizard.click(find_change_button(wizard.grab()))
    chooser = wait_until("the folder chooser", lambda: sorted(
        wizard.visible_windows() - {wizard.window}), 20)[0]
    time.sleep(1)
    wizard.save_window(chooser, "folder-chooser")
    geometry = wizard.xdotool("getwindowgeometry", "--shell", str(chooser)).stdout.decode()
    size = dict(line.split("=", 1) for line in geometry.split())
    width, height = int(size["WIDTH"]), int(size["HEIGHT"])
    if environment.args.windows:
        wizard.xdotool("mousemove", "--window", str(chooser), str(width - 200), str(height - 43),
                       "click", "1")
        wizard.xdotool("type", "--delay", "30", folder)
        wizard.xdotool("key", "Return")
        # Off the point where the chooser was, which may lie over a button of the wizard's.
        wizard.xdotool("mousemove", "--window", str(wizard.window), "2", "2")
        shown = "C:\\users\\%s\\%s" % (environment.user, folder)
    else:
        # The wizard drops only "file:///" from the URL.
        harness.pick_in_gtk_chooser(wizard, chooser, folder)
        shown = os.path.join(environment.home, folder)[1:].replace("/", "\\")
    wait_until("the folder chooser to close",
               lambda: chooser not in wizard.visible_windows(), 10)
    wait_until("the chosen folder in the update log",
               lambda: "\n pathified: %s\n" % shown in wizard.log_text(), 10)
    return shown


def pick_folder_with_the_native_chooser(environment, wizard):
    shown = pick_folder(environment, wizard, PICKED_FOLDER)
    wizard.wait_for_screen("folder-confirmation", shows_prompt)
    wizard.click(CONTINUE)
    wizard.wait_for_screen("intro-picked", shows_intro)
    # "Continue" stores the shown folder, converting it once more.
    check(wizard.log_text().count("\n pathified: %s\n" % shown) == 2,
          "\"Continue\" did not keep the chosen folder")


def folder_chooser(environment):
    """"Change" opens the native folder chooser; the folder picked there, shown as a Windows path,
    is where the whole import goes."""
    shutil.rmtree(environment.installation, ignore_errors=True)
    environment.installation_in_drive_c = ("users", environment.user, PICKED_FOLDER)
    try:
        whole_import(environment, "folder-chooser", choose=pick_folder_with_the_native_chooser)
        check(not os.path.exists(os.path.join(environment.drive_c, *INSTALLATION)),
              "files were installed into the default folder")
    finally:
        shutil.rmtree(environment.installation, ignore_errors=True)
        environment.installation_in_drive_c = INSTALLATION


def stale_home_prefix(environment, profile):
    """~/.wine as an installation that is gone leaves it: a prefix that still holds a VEXA2.ini in
    profile's roaming folder. Returns the prefix and that file."""
    home_prefix = os.path.join(environment.home, ".wine")
    home_config = os.path.join(home_prefix, "drive_c", "users", profile, "AppData", "Roaming",
                               "Veridalis", "Tessaron", "VEXA2", "VEXA2.ini")
    os.makedirs(os.path.dirname(home_config))
    os.makedirs(os.path.join(home_prefix, "dosdevices"))
    os.symlink("../drive_c", os.path.join(home_prefix, "dosdevices", "c:"))
    with open(os.path.join(home_prefix, "system.reg"), "wb") as out:
        out.write(b"WINE REGISTRY Version 2\n")
    with open(home_config, "wb") as out:
        out.write(CONFIG_BEFORE)
    return home_prefix, home_config


def bottle_found_at_start(environment):
    """~/.wine still holds the VEXA2.ini of an installation that is gone; only the bottle holds the
    target software now."""
    home_prefix, home_config = stale_home_prefix(environment, environment.user)
    try:
        whole_import(environment, "bottle-found-at-start", with_wine_prefix=False)
        check(read(home_config) == CONFIG_BEFORE, "~/.wine's own VEXA2.ini was changed")
        check(not os.path.exists(os.path.join(home_prefix, "drive_c", *INSTALLATION)),
              "files were installed into ~/.wine")
    finally:
        shutil.rmtree(home_prefix)


def crossover_found_at_start(environment):
    """The prefix that wineboot made becomes a CrossOver bottle: it moves to ~/.cxoffice, and its
    Windows profile, registry included, is "crossover", as CrossOver's Wine names it in every
    bottle. ~/.wine still holds a VEXA2.ini of its own."""
    user_profile = environment.user
    bottles_prefix = environment.prefix
    bottle = os.path.join(environment.home, ".cxoffice", "VEXA2")
    users = os.path.join(bottle, "drive_c", "users")
    registry = os.path.join(bottle, "user.reg")

    def profile_folders(profile):
        return ("C:\\\\users\\\\%s\\\\" % profile).encode()  # as the registry file escapes them

    original_registry = None
    home_prefix = None
    try:
        os.makedirs(os.path.dirname(bottle))
        os.rename(bottles_prefix, bottle)
        environment.prefix = bottle
        os.rename(os.path.join(users, user_profile), os.path.join(users, "crossover"))
        original_registry = read(registry)
        check(profile_folders(user_profile) + b"AppData\\\\Roaming" in original_registry,
              "wineboot wrote no roaming folder for %s into user.reg" % user_profile)
        with open(registry, "wb") as out:
            out.write(original_registry.replace(profile_folders(user_profile),
                                                profile_folders("crossover")))
        environment.profile = "crossover"
        home_prefix, home_config = stale_home_prefix(environment, user_profile)

        wizard = whole_import(environment, "crossover-found-at-start", with_wine_prefix=False)
        check("\nWine prefix: %s\n" % bottle in wizard.log_text(),
              "the update log does not name the bottle")
        check(read(home_config) == CONFIG_BEFORE, "~/.wine's own VEXA2.ini was changed")
        check(not os.path.exists(os.path.join(users, user_profile)),
              "a profile for %s was made in the bottle" % user_profile)
    finally:
        # The prefix goes back to where and what it was, for the scenarios that follow.
        environment.profile = user_profile
        if original_registry is not None:
            with open(registry, "wb") as out:
                out.write(original_registry)
        if os.path.isdir(os.path.join(users, "crossover")):
            os.rename(os.path.join(users, "crossover"), os.path.join(users, user_profile))
        if os.path.isdir(bottle):
            os.rename(bottle, bottles_prefix)
        environment.prefix = bottles_prefix
        shutil.rmtree(os.path.dirname(bottle), ignore_errors=True)
        if home_prefix:
            shutil.rmtree(home_prefix, ignore_errors=True)


def close_on_selection(environment, wizard):
    press(wizard, "Next", NEXT)
    wait_for_page(wizard, "selection", shows_selection, "Import")


def close_at_prompt(environment, wizard):
    close_on_selection(environment, wizard)
    press(wizard, "Import", IMPORT)
    wait_until("the overwrite question in the update log",
               lambda: wizard.ended_early() or "Does file Exist: true" in wizard.log_text(), 30)
    wait_for_page(wizard, "overwrite-prompt", shows_prompt, "Skip")


CLOSE_POINTS = [
    ("close-intro", lambda environment, wizard: None),
    ("close-selection", close_on_selection),
]

CLOSE_HELD = "Close requested during the import: the window stays open until the import has ended"


def close_during_import(environment):
    environment.reset_target()
    environment.put("Plates", CATALOGUE_PACKAGES[1], b"installed earlier")
    wizard = start_and_check_start_entry(environment, "close-during-import")
    plates = os.path.join(environment.installation, "Plates")
    asset = os.path.join(environment.args.assets, "PlateDefinitions")
    close_on_selection(environment, wizard)
    press(wizard, "Import", IMPORT)
    wait_until("the first copy in the update log",
               lambda: wizard.ended_early() or "doNextFileCopy succeeded" in wizard.log_text(), 30)
    close_like_window_manager(environment.display, wizard.window)
    wait_until("the overwrite question in the update log",
               lambda: wizard.ended_early() or "Does file Exist: true" in wizard.log_text(), 30)
    wait_for_page(wizard, "overwrite-prompt-closed", shows_prompt, "Skip")
    close_like_window_manager(environment.display, wizard.window)
    time.sleep(1)
    check(wizard.process.poll() is None, "the wizard ended when closed at the question")
    check(wizard.log_text().count(CLOSE_HELD + "\n") == 2,
          "the update log does not record the two requests:\n%s" % wizard.log_text())
    # Half way: the first package is in, the one asked about untouched, nothing registered yet.
    check(read(os.path.join(plates, CATALOGUE_PACKAGES[0]))
          == read(os.path.join(asset, CATALOGUE_PACKAGES[0])), "the first package is not in")
    check(read(os.path.join(plates, CATALOGUE_PACKAGES[1])) == b"installed earlier",
          "the package asked about was replaced before the answer")
    check(read(environment.config_file) == CONFIG_BEFORE, "VEXA2.ini changed before the end")

    press(wizard, "Continue", CONTINUE)
    wait_until("the end of the run in the update log",
               lambda: wizard.ended_early() or "\nFinal file: " in wizard.log_text(), 30)
    wait_for_page(wizard, "completion-after-close", shows_completion, "Finish")
    close_like_window_manager(environment.display, wizard.window)
    code = wizard.wait_for_exit(15)
    check(code == 0, "exit code %d after the window was closed on the last page" % code)
    for package in CATALOGUE_PACKAGES:
        check(read(os.path.join(plates, package)) == read(os.path.join(asset, package)),
              "%s is not installed" % package)
    check(read(environment.config_file) == CONFIG_AFTER, "VEXA2.ini after the import:\n%r"
          % read(environment.config_file))
    check(wizard.log_text().count(CLOSE_HELD) == 2, "a close after the import was logged")


def small_window(environment):
    environment.reset_target()
    wizard = start_and_check_start_entry(environment, "small-window")
    result = wizard.xdotool("windowsize", str(wizard.window), "320", "180")
    check(result.returncode == 0, "xdotool windowsize failed: %s" % result.stderr)
    time.sleep(1)
    try:
        wait_until("the window back at its minimum size",
                   lambda: wizard.geometry()[2:] == (640, 375), 10)
    except Failure:
        raise Failure("the window is %dx%d, not back at its minimum size"
                      % wizard.geometry()[2:]) from None
    close_like_window_manager(environment.display, wizard.window)
    code = wizard.wait_for_exit(15)
    check(code == 0, "exit code %d after the window was closed" % code)


def close_window(environment, name, navigate):
    environment.reset_target()
    environment.put("Plates", CATALOGUE_PACKAGES[0], b"installed earlier")
    wizard = start_and_check_start_entry(environment, name)
    navigate(environment, wizard)
    close_like_window_manager(environment.display, wizard.window)
    code = wizard.wait_for_exit(15)
    check(code == 0, "exit code %d after the window was closed" % code)
    check(read(environment.config_file) == CONFIG_BEFORE, "VEXA2.ini was changed")
    check(read(os.path.join(environment.installation, "Plates", CATALOGUE_PACKAGES[0]))
          == b"installed earlier", "the package waiting for an answer was replaced")


def broken_scene(environment):
    wizard = Wizard(environment, environment.args.refused_scene_importer, "broken-scene")
    seen = set()
    deadline = time.monotonic() + 30
    while wizard.process.poll() is None:
        check(time.monotonic() < deadline, "the wizard with a broken scene did not end in 30 s")
        seen |= wizard.visible_windows()
        time.sleep(0.02)
    code = wizard.process.returncode
    check(code == 255, "exit code %d, expected -1 (255)" % code)
    check(not seen, "windows were shown: %s" % seen)
    check(wizard.update_logs() == [], "the scene's update log writer was created")
    wizard.output.flush()
    output = read(wizard.output_path).decode(errors="replace")
    check("qrc:/qml/main.qml" in output, "no diagnostic names the main scene: %r" % output)


def pictures_of_an_import(environment):
    environment.reset_target()
    environment.put("Plates", CATALOGUE_PACKAGES[0], b"installed earlier")
    chooser_home = (os.path.join(environment.drive_c, "users", environment.user)
                    if environment.args.windows else environment.home)
    os.makedirs(os.path.join(chooser_home, FOLDER_IN_PICTURES), exist_ok=True)

    wizard = start_and_check_start_entry(environment, "pictures-import", by_position=True)
    wizard.picture("intro", shows_intro)
    pick_folder(environment, wizard, FOLDER_IN_PICTURES)
    wizard.picture("intro-folder-confirmation", shows_prompt)
    wizard.click(REVERT)
    wizard.wait_for_screen("intro-reverted", shows_intro)
    wizard.click(NEXT)
    wizard.picture("selection", shows_selection)
    wizard.click(IMPORT)
    wait_until("the overwrite question in the update log",
               lambda: wizard.ended_early() or "Does file Exist: true" in wizard.log_text(), 30)
    wizard.picture("progress-overwrite-prompt", shows_prompt)
    wizard.click(CONTINUE)
    wait_until("the end of the run in the update log",
               lambda: wizard.ended_early() or "\nFinal file: " in wizard.log_text(), 30)
    wizard.picture("completion", shows_completion)
    wizard.click(FINISH)
    code = wizard.wait_for_exit(15)
    check(code == 0, "exit code %d after Finish" % code)

    # "Revert" brought the default folder back, and "Continue" replaced the package there.
    package = CATALOGUE_PACKAGES[0]
    check(read(os.path.join(environment.installation, "Plates", package))
          == read(os.path.join(environment.args.assets, "PlateDefinitions", package)),
          "the package installed earlier was not replaced")
    check(read(environment.config_file) == CONFIG_AFTER, "VEXA2.ini was not rewritten")


def pictures_of_a_failed_copy(environment):
    environment.reset_target()
    os.makedirs(os.path.join(environment.installation, "Plates", CATALOGUE_PACKAGES[1]))
    wizard = start_and_check_start_entry(environment, "pictures-failed-copy", by_position=True)
    close_at_prompt(environment, wizard)  # Next, Import: the folder counts as a package there
    wizard.click(CONTINUE)
    wait_until("the failure in the update log",
               lambda: wizard.ended_early() or "FAIL: failed on file" in wizard.log_text(), 30)
    wizard.picture("failure", shows_completion)
    wizard.click(FINISH)
    code = wizard.wait_for_exit(15)
    check(code == 0, "exit code %d after Finish" % code)
    check(read(environment.config_file) == CONFIG_BEFORE, "VEXA2.ini was changed")


PICTURES = [
    ("pictures-import", pictures_of_an_import),
    ("pictures-failed-copy", pictures_of_a_failed_copy),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--importer", help="required unless --list")
    parser.add_argument("--refused-scene-importer", help="required unless --screenshots")
    parser.add_argument("--assets", help="the source tree's src/assets (default: this tree's)",
                        default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                                             "..", "src", "assets"))
    parser.add_argument("--artifacts", help="screenshots and program output; required unless "
                        "--screenshots, which keeps them in its temporary folder")
    parser.add_argument("--keep", action="store_true", help="keep the temporary folder")
    parser.add_argument("--windows", action="store_true",
                        help="the importers are Windows executables, to be run with wine")
    parser.add_argument("--screenshots", metavar="FOLDER",
                        help="take the README's pictures into FOLDER instead of testing")
    harness.add_scenario_arguments(parser)
    args = parser.parse_args()
    harness.require(parser, args, ["--importer"])
    if not args.list and not args.screenshots \
            and not (args.refused_scene_importer and args.artifacts):
        parser.error("--refused-scene-importer and --artifacts are required unless --screenshots")

    scenarios = [("whole-import", whole_import)]
    if args.windows:
        scenarios += [("folder-chooser", folder_chooser)]
    else:
        # The Windows program is handed its prefix by Wine; only the Linux build looks for one.
        scenarios += [("bottle-found-at-start", bottle_found_at_start),
                      ("crossover-found-at-start", crossover_found_at_start)]
    scenarios += [(name, lambda e, n=name, f=navigate: close_window(e, n, f))
                  for name, navigate in CLOSE_POINTS]
    scenarios += [("close-during-import", close_during_import)]
    if not args.windows:
        # Windows itself keeps a window from being sized below its minimum as the user drags its
        # frame. Under Wine a resize made behind Wine's back on a bare X server, as here, never
        # reaches the program, with or without a window manager: docs/windows.md has the check on
        # Windows.
        scenarios += [("small-window", small_window)]
    scenarios += [("broken-scene", broken_scene)]
    # The test takes the pictures too, so that a fault in taking them shows.
    scenarios += PICTURES
    if args.screenshots:
        scenarios = PICTURES
    status, scenarios = harness.selection(args, scenarios)
    if status is not None:
        return status

    root = None
    if args.screenshots:
        # A fixed path: the picked folder that the confirmation's picture shows lies in it.
        root = os.path.join(tempfile.gettempdir(), SCREENSHOTS_ROOT)
        marker = os.path.join(root, ".screenshots")
        if os.path.lexists(root):
            if not os.path.exists(marker):
                print("%s exists and is not ours" % root)
                return 1
            shutil.rmtree(root)
        args.artifacts = args.artifacts or os.path.join(root, "artifacts")
    # The wizards start in working folders of their own.
    for name in ("importer", "refused_scene_importer", "assets", "artifacts", "screenshots",
                 "wine_prefix_template"):
        if getattr(args, name):
            setattr(args, name, os.path.abspath(getattr(args, name)))

    by_role = not args.windows and not args.screenshots
    missing = harness.missing_tool(("Xvfb", "wine", "wineboot", "wineserver", "xdotool", "import",
                                    "convert"))
    if not missing and by_role:
        missing = harness.missing_for_atspi()
    if missing:
        print(missing)
        return 1

    # A timeout in ctest ends the test with SIGTERM; the cleanup below must still run.
    signal.signal(signal.SIGTERM, lambda number, frame: sys.exit("terminated"))
    environment = Environment(args, root)
    if args.screenshots:
        open(marker, "w").close()
        # The software renderer draws the same pixels on every run (OpenGL under Xvfb varies by a
        # shade). Wine hands no QT_* to the Windows build, which has no OpenGL and draws with the
        # software renderer anyway.
        environment.env["QT_QUICK_BACKEND"] = "software"
        environment.pictures = args.screenshots
    else:
        shutil.rmtree(args.artifacts, ignore_errors=True)
    os.makedirs(args.artifacts, exist_ok=True)
    os.makedirs(environment.pictures, exist_ok=True)
    started = time.monotonic()

    def setup():
        environment.start_x_server()
        environment.make_wine_prefix()
        if by_role:
            environment.start_accessibility_bus()
        print("X display %s, Wine prefix ready after %.1f s"
              % (environment.display, time.monotonic() - started), flush=True)

    def keep_for_artifacts(environment):
        if args.screenshots:
            args.keep = True  # the next run removes it

    failed = run_scenarios(environment, scenarios, setup, keep_for_artifacts)
    if args.screenshots and not failed:
        print("pictures taken after %.1f s, in %s" % (time.monotonic() - started, args.screenshots))
        return 0
    return summary(failed, started, args.artifacts)


if __name__ == "__main__":
    sys.exit(main())