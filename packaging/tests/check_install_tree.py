#!/usr/bin/env python3
"""Installs the build into a scratch prefix with `cmake --install` and checks what a desktop
finds there: the executable, a valid desktop entry that starts it without asking for elevation,
the icon it names at every size, valid AppStream metadata that points at both, and the man page."""

import argparse
import configparser
import gzip
import os
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

from testtools import require_tool

ARGS = None
PROGRAM = "vexa-plate-importer"
DISPLAY_NAME = "Tessaron VEXA2 Plate Importer"
ICON_SIZES = (16, 32, 48, 256)

# Launchers that would start the wizard with another user's rights.
ELEVATION_COMMANDS = {"pkexec", "sudo", "su", "gksu", "gksudo", "kdesu", "kdesudo", "beesu",
                      "doas", "run0"}


def run(command):
    result = subprocess.run(command, capture_output=True, text=True)
    return result.returncode, (result.stdout + result.stderr).strip()


def png_header(path):
    """(width, height, bit depth, colour type) from a PNG's IHDR chunk."""
    with open(path, "rb") as f:
        data = f.read(33)
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        return None
    return struct.unpack(">IIBB", data[16:26])


def read_desktop_entry(path):
    parser = configparser.ConfigParser(interpolation=None, strict=True)
    parser.optionxform = str  # keys are case-sensitive
    parser.read(path, encoding="utf-8")
    return parser["Desktop Entry"]


class InstallTreeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="vexa-install-tree-")
        cls.root = os.path.join(cls.scratch, "root")
        cls.prefix = os.path.join(cls.root, "usr")
        code, output = run(["cmake", "--install", ARGS.build_dir, "--prefix", cls.prefix])
        if code != 0:
            raise RuntimeError("cmake --install failed:\n" + output)
        cls.share = os.path.join(cls.prefix, "share")
        cls.desktop_path = os.path.join(cls.share, "applications", PROGRAM + ".desktop")
        cls.metainfo_path = os.path.join(cls.share, "metainfo",
                                         ARGS.appstream_id + ".metainfo.xml")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def installed(self, relative):
        path = os.path.join(self.prefix, relative)
        self.assertTrue(os.path.isfile(path), "not installed: " + relative)
        return path

    def test_executable_is_in_bin(self):
        path = self.installed("bin/" + PROGRAM)
        self.assertTrue(os.access(path, os.X_OK), path + " is not executable")
        with open(path, "rb") as f:
            self.assertEqual(f.read(4), b"\x7fELF")

    def test_desktop_entry_is_valid(self):
        validator = require_tool("desktop-file-validate", "desktop-file-utils")
        code, output = run([validator, self.installed("share/applications/%s.desktop" % PROGRAM)])
        self.assertEqual(code, 0, output)
        # Hints and warnings still exit 0; a well-kept entry has none.
        self.assertEqual(output, "")

    def test_desktop_entry_starts_the_installed_program_without_elevation(self):
        entry = read_desktop_entry(self.installed("share/applications/%s.desktop" % PROGRAM))
        self.assertEqual(entry.get("Type"), "Application")
        self.assertEqual(entry.get("Name"), DISPLAY_NAME)
        self.assertEqual(entry.get("Terminal"), "false")
        words = shlex.split(entry.get("Exec", ""))
        self.assertTrue(words, "Exec is empty")
        self.assertFalse(ELEVATION_COMMANDS & {os.path.basename(w) for w in words},
                         "Exec asks for elevation: " + entry.get("Exec"))
        # The entry is found through PATH, so the command must be the bare installed name.
        self.assertEqual(words[0], PROGRAM)
        self.installed("bin/" + words[0])
        if "TryExec" in entry:
            self.assertEqual(entry["TryExec"], PROGRAM)
        # The window's WM_CLASS is the executable's name; this ties the window to the entry.
        self.assertEqual(entry.get("StartupWMClass"), PROGRAM)

    def test_the_named_icon_exists_at_every_size(self):
        entry = read_desktop_entry(self.installed("share/applications/%s.desktop" % PROGRAM))
        icon = entry.get("Icon")
        self.assertEqual(icon, PROGRAM, "Icon must be a theme name, not a path")
        for size in ICON_SIZES:
            with self.subTest(size=size):
                path = self.installed("share/icons/hicolor/%dx%d/apps/%s.png"
                                      % (size, size, icon))
                self.assertEqual(png_header(path), (size, size, 8, 6),
                                 "%s is not a %d x %d 8-bit RGBA PNG" % (path, size, size))
        svg = self.installed("share/icons/hicolor/scalable/apps/%s.svg" % icon)
        code, output = run([require_tool("xmllint", "libxml2-utils"), "--noout", svg])
        self.assertEqual(code, 0, output)
        root = ET.parse(svg).getroot()
        self.assertEqual(root.tag, "{http://www.w3.org/2000/svg}svg")
        self.assertEqual(root.get("viewBox"), "0 0 16 16")

    def test_appstream_metadata_is_valid_and_points_at_entry_and_program(self):
        appstreamcli = require_tool("appstreamcli", "appstream")
        path = self.installed("share/metainfo/%s.metainfo.xml" % ARGS.appstream_id)
        code, output = run([appstreamcli, "validate", "--no-net", path])
        self.assertEqual(code, 0, output)
        # The tree check also looks for the desktop entry that the metadata launches.
        code, output = run([appstreamcli, "validate-tree", "--no-net", self.root])
        self.assertEqual(code, 0, output)

        root = ET.parse(path).getroot()
        self.assertEqual(root.get("type"), "desktop-application")
        self.assertEqual(root.findtext("id"), ARGS.appstream_id)
        self.assertEqual(root.findtext("name"), DISPLAY_NAME)
        launchables = [(e.get("type"), e.text) for e in root.findall("launchable")]
        self.assertEqual(launchables, [("desktop-id", PROGRAM + ".desktop")])
        self.assertEqual([e.text for e in root.findall("provides/binary")], [PROGRAM])
        self.assertEqual([e.get("version") for e in root.findall("releases/release")],
                         [ARGS.version])

    def test_man_page_names_this_version(self):
        path = self.installed("share/man/man1/%s.1.gz" % PROGRAM)
        with gzip.open(path, "rt", encoding="utf-8") as f:
            first = f.readline()
        self.assertTrue(first.startswith(".TH VEXA-PLATE-IMPORTER 1 "), first)
        self.assertIn('"%s %s"' % (PROGRAM, ARGS.version), first)


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--appstream-id", required=True)
    parser.add_argument("--version", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
