#!/usr/bin/env python3
"""The wizard on scaled displays: at 96, 144 and 192 DPI (100, 150 and 200 %) the window and the
folder chooser open at their sizes times the scale, and look as at 100 %, only larger.

A scaled display is an X server (Xvfb) of that many dots per inch, with the X resource Xft.dpi for
the Linux build, or LogPixels in the Wine prefix for the Windows executable, which Wine hands it as
Windows hands a program that declares itself DPI-aware. In a Wine prefix made by wineboot, each
scale runs one import (the introduction, the selection, the progress page asking before it
replaces a package, the completion page) and opens the folder chooser. Each picture is held
against the 100 % one scaled to the same size (normalised root-mean-square error over the pixels):
text that grew in boxes that did not, or a layout cut off, differs by far more than the few
hundredths that drawing at another size costs.

Without --windows it also checks at 150 % that the positions and sizes a screen reader gets over
AT-SPI are those of the scaled window.

Scenarios: scaled-pages (the pictures), accessible-geometry (the positions over AT-SPI); --list
prints them and --scenario NAME runs one, as ctest does (scalingtest/NAME).

This test runs with the Python that Debian's python3-pyatspi is installed for; the X server,
the Wine prefix and the wizard's processes are the harness's.
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import time

import harness as e2e
from harness import check, wait_until

SCALES = [(96, 1.0), (144, 1.5), (192, 2.0)]
# A page that is merely scaled differs by about 0.05; one whose texts grew in boxes that did not,
# by 0.13 and more.
THRESHOLD = 0.1
PAGES = ["intro", "chooser", "selection", "prompt", "completion"]
SCREEN = "2048x1536x24"  # room for the window at 200 %


class ScaledFrame:
    """A picture of the scaled window as the harness's probes read one at 100 %: the pixel
    at the scaled point."""

    def __init__(self, frame, size):
        self.frame = frame
        self.width = size[0]
        self.factor = size[0] / e2e.WIDTH

    def __getitem__(self, span):
        y, x = divmod(span.start // 3, e2e.WIDTH)
        offset = (round(y * self.factor) * self.width + round(x * self.factor)) * 3
        return self.frame[offset:offset + 3]


def scaled(predicate, size):
    return lambda frame: predicate(ScaledFrame(frame, size))


def scaled_point(point, size):
    factor = size[0] / e2e.WIDTH
    return (round(point[0] * factor), round(point[1] * factor))


def use_display(environment, dpi):
    """A display at dpi, as a scaled screen is: an X server of that many dots per inch and, for
    the Linux build, the X resource Xft.dpi (as xrdb -merge sets it), or for the Windows executable
    LogPixels in the prefix, which Wine hands every program."""
    if environment.xvfb:
        if environment.args.windows:
            # Wine's programs keep their display.
            subprocess.run(["wineserver", "-k"], env=environment.env, timeout=30,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        environment.xvfb.terminate()
        environment.xvfb.wait(10)
    environment.start_x_server(SCREEN, dpi)
    if environment.args.windows:
        env = dict(environment.env, WINEDLLOVERRIDES="mscoree=;mshtml=")
        result = subprocess.run(["wine", "reg", "add", "HKCU\\Control Panel\\Desktop", "/v",
                                 "LogPixels", "/t", "REG_DWORD", "/d", str(dpi), "/f"],
                                env=env, stdin=subprocess.DEVNULL, capture_output=True,
                                timeout=60)
        check(result.returncode == 0, "wine reg add failed: %s" % result.stderr)
    else:
        result = subprocess.run(["xprop", "-root", "-format", "RESOURCE_MANAGER", "8s", "-set",
                                 "RESOURCE_MANAGER", "Xft.dpi:\t%d\n" % dpi],
                                env=environment.env, stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=10)
        check(result.returncode == 0, "xprop failed: %s" % result.stderr)


def difference(environment, picture, reference, name):
    """Normalised RMSE between a picture (frame, size) and the 100 % one scaled to its size."""
    folder = environment.args.artifacts
    size = picture[1]
    scaled_reference = os.path.join(folder, "%s-reference-%dx%d.png" % ((name,) + size))
    shown = os.path.join(folder, "%s-%dx%d.png" % ((name,) + size))
    for (frame, frame_size), target in ((reference, scaled_reference), (picture, shown)):
        command = ["convert", "-size", "%dx%d" % frame_size, "-depth", "8", "rgb:-"]
        if frame_size != size:
            command += ["-filter", "Triangle", "-resize", "%dx%d!" % size]
        result = subprocess.run(command + [target], input=frame, capture_output=True, timeout=20)
        check(result.returncode == 0, "convert failed: %s" % result.stderr)
    result = subprocess.run(["compare", "-metric", "RMSE", shown, scaled_reference, "null:"],
                            capture_output=True, text=True, timeout=20)
    # "1234.5 (0.0188)" on stderr; compare ends with 1 when the pictures differ at all.
    check(result.returncode in (0, 1) and "(" in result.stderr,
          "compare failed: %s" % result.stderr)
    return float(result.stderr.split("(")[1].split(")")[0])


def window_picture(wizard, window):
    result = subprocess.run(["import", "-window", str(window), "-depth", "8", "rgb:-"],
                            env=wizard.environment.env, stdin=subprocess.DEVNULL,
                            capture_output=True, timeout=20)
    check(result.returncode == 0, "cannot take a picture of window %d" % window)
    geometry = wizard.xdotool("getwindowgeometry", "--shell", str(window)).stdout.decode()
    values = dict(line.split("=", 1) for line in geometry.split())
    return result.stdout, (int(values["WIDTH"]), int(values["HEIGHT"]))


def folder_chooser_picture(wizard, intro, size):
    """The folder chooser's picture once it has settled: GTK's for the Linux build, Wine's own
    for the Windows executable."""
    change = e2e.find_change_button(ScaledFrame(intro, size))
    wizard.click(scaled_point(change, size))
    chooser = wait_until("the folder chooser", lambda: sorted(
        wizard.visible_windows() - {wizard.window}), 20)[0]
    # A blinking text cursor may keep it from ever standing still.
    previous = None
    for _ in range(10):
        time.sleep(0.5)
        picture = window_picture(wizard, chooser)
        if picture == previous:
            break
        previous = picture
    wizard.save_window(chooser, "folder-chooser")
    return picture


def pages_at(environment, dpi):
    """One import at a scale, and another start for the folder chooser; the pictures
    (frame, size) of the pages and the chooser."""
    use_display(environment, dpi)
    environment.reset_target()
    environment.put("Plates", e2e.CATALOGUE_PACKAGES[0], b"installed earlier")
    wizard = e2e.Wizard(environment, environment.args.importer, "scale-%d" % dpi)
    wizard.wait_for_window()
    size = wizard.geometry()[2:]
    wizard.size = size
    pictures = {}

    def page(name, predicate):
        pictures[name] = (wizard.wait_for_screen(name, scaled(predicate, size)), size)

    def click(point):
        wizard.click(scaled_point(point, size))

    page("intro", e2e.shows_intro)
    click(e2e.NEXT)
    page("selection", e2e.shows_selection)
    click(e2e.IMPORT)
    wait_until("the overwrite question in the update log",
               lambda: wizard.ended_early() or "Does file Exist: true" in wizard.log_text(), 30)
    page("prompt", e2e.shows_prompt)
    click(e2e.CONTINUE)
    wait_until("the end of the run in the update log",
               lambda: wizard.ended_early() or "\nFinal file: " in wizard.log_text(), 30)
    page("completion", e2e.shows_completion)
    click(e2e.FINISH)
    code = wizard.wait_for_exit(15)
    check(code == 0, "exit code %d after Finish" % code)
    check(e2e.read(environment.config_file) == e2e.CONFIG_AFTER, "VEXA2.ini was not rewritten")

    wizard = e2e.Wizard(environment, environment.args.importer, "chooser-%d" % dpi)
    wizard.wait_for_window()
    wizard.size = size
    intro = wizard.wait_for_screen("intro", scaled(e2e.shows_intro, size))
    pictures["chooser"] = folder_chooser_picture(wizard, intro, size)
    wizard.kill()
    return pictures


def has_scaled_size(size, reference, factor, tolerance=0):
    """Qt rounds a half pixel either way, and the chooser's parts each their own; tolerance is a
    share of the size on top."""
    return all(abs(seen - expected * factor) <= factor + tolerance * expected * factor
               for seen, expected in zip(size, reference))


def scaled_pages(environment):
    """Every page is measured before any is judged, so that a failure shows all the figures."""
    measured = []
    faults = []
    reference = None
    for dpi, factor in SCALES:
        pictures = pages_at(environment, dpi)
        if reference is None:
            check(pictures["intro"][1] == (e2e.WIDTH, e2e.HEIGHT),
                  "at %d DPI the window is %dx%d" % ((dpi,) + pictures["intro"][1]))
            reference = pictures
            continue
        for name in PAGES:
            # GTK's chooser on Linux is the desktop's: GTK scales it as it scales every GTK
            # program (its text by Xft.dpi, the whole only in whole steps of GDK_SCALE), not as
            # the wizard scales its own window; it is pictured, not judged.
            if name == "chooser" and not environment.args.windows:
                measured.append("chooser at %d DPI: %dx%d, GTK's" % ((dpi,) + pictures[name][1]))
                continue
            # Wine's own chooser is Wine's: it lays its controls out in units of its font, whose
            # sizes round, so it only has to grow with the scale.
            wines = environment.args.windows and name == "chooser"
            size = pictures[name][1]
            if not has_scaled_size(size, reference[name][1], factor, 0.05 if wines else 0):
                faults.append("at %d DPI the %s is %dx%d, %dx%d at 96 DPI"
                              % ((dpi, name) + size + reference[name][1]))
            value = difference(environment, pictures[name], reference[name], name)
            measured.append("%s at %d DPI: %dx%d, %.3f" % ((name, dpi) + size + (value,)))
            if value > THRESHOLD and not wines:
                faults.append("at %d DPI the %s differs from the scaled 100 %% one by %.3f "
                              "(at most %.2f)" % (dpi, name, value, THRESHOLD))
    print("  " + "\n  ".join(measured), flush=True)
    check(not faults, "; ".join(faults))


def accessible_geometry(environment):
    """At 150 % the objects a screen reader finds lie where the window shows them.

    Qt 5's AT-SPI bridge gives positions and sizes in device-independent pixels (its UI Automation
    bridge on Windows gives the screen's), so on Linux they are the screen's divided by the scale:
    the check takes either unit, but the whole tree in the same one."""
    dpi, factor = SCALES[1]
    use_display(environment, dpi)
    environment.start_accessibility_bus()
    environment.reset_target()
    wizard = e2e.Wizard(environment, environment.args.importer, "accessible-%d" % dpi)
    wizard.wait_for_window()
    screen = wizard.geometry()
    check(has_scaled_size(screen[2:], (e2e.WIDTH, e2e.HEIGHT), factor),
          "at %d DPI the window is %dx%d" % ((dpi,) + screen[2:]))
    reader = e2e.Reader(wizard)

    def extents(accessible):
        box = accessible.queryComponent().getExtents(e2e.pyatspi.DESKTOP_COORDS)
        return (box.x, box.y, box.width, box.height)

    window = extents(reader.find("frame", e2e.TITLE))
    units = [unit for unit in (1, factor)
             if all(abs(seen * unit - shown) <= unit for seen, shown in zip(window, screen))]
    check(units, "the window is %s to a screen reader, %s on the screen" % (window, screen))
    unit = units[0]
    button = [value * unit for value in extents(reader.find("push button", "Next"))]
    centre = scaled_point(e2e.NEXT, screen[2:])
    check(abs(button[0] + button[2] / 2 - (screen[0] + centre[0])) <= 3 * factor
          and abs(button[1] + button[3] / 2 - (screen[1] + centre[1])) <= 12 * factor
          and abs(button[2] - e2e.NAV_BUTTON_WIDTH * factor) <= 2 * factor,
          "\"Next\" is at %s to a screen reader (in %g screen pixels), its centre is at %s in "
          "the window at %s" % (button, unit, centre, screen[:2]))
    print("  the tree's unit is %g screen pixels" % unit, flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--importer", help="required unless --list")
    parser.add_argument("--artifacts", help="screenshots, the pictures compared, and program "
                        "output; required unless --list")
    parser.add_argument("--keep", action="store_true", help="keep the temporary folder")
    parser.add_argument("--windows", action="store_true",
                        help="the importer is the Windows executable, to be run with wine")
    e2e.add_scenario_arguments(parser)
    args = parser.parse_args()
    e2e.require(parser, args, ["--importer", "--artifacts"])
    scenarios = [("scaled-pages", scaled_pages)]
    if not args.windows:
        scenarios.append(("accessible-geometry", accessible_geometry))
    status, scenarios = e2e.selection(args, scenarios)
    if status is not None:
        return status

    for name in ("importer", "artifacts", "wine_prefix_template"):
        if getattr(args, name):
            setattr(args, name, os.path.abspath(getattr(args, name)))
    missing = e2e.missing_tool(("Xvfb", "wine", "wineboot", "wineserver", "xdotool", "xprop",
                                "import", "convert", "compare"))
    if missing:
        print(missing)
        return 1

    signal.signal(signal.SIGTERM, lambda number, frame: sys.exit("terminated"))
    shutil.rmtree(args.artifacts, ignore_errors=True)
    os.makedirs(args.artifacts)
    environment = e2e.Environment(args)
    # The software renderer draws the same pixels on every run.
    environment.env["QT_QUICK_BACKEND"] = "software"
    started = time.monotonic()

    def setup():
        environment.make_wine_prefix()
        print("Wine prefix ready after %.1f s" % (time.monotonic() - started), flush=True)

    failed = e2e.run_scenarios(environment, scenarios, setup)
    return e2e.summary(failed, started, args.artifacts)


if __name__ == "__main__":
    sys.exit(main())
