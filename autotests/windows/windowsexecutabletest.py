#!/usr/bin/python3
"""The Windows executable as Windows' loader sees it: one GUI-subsystem program that needs no DLL
beside it, carrying the manifest that requests administrator rights, the icon "IDI_ICON1" and the
version resource that Explorer and software inventories read, with Qt's bridge to screen readers
(UI Automation) linked in."""

import argparse
import os
import struct
import sys
import unittest

import pefile

# What the version resource holds is written down once, with the checks of the resource script.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "packaging", "tests"))
from check_windows_resource import LANGUAGE_BLOCK, expected_version_strings  # noqa: E402

# What a Windows installation provides. Anything else (Qt, libstdc++, libgcc, winpthread) would
# have to be shipped beside the executable. Qt's GUI module links Direct3D 11 and DXGI for its
# hardware renderers; both are part of every Windows since 7, with or without a 3D driver.
SYSTEM_DLLS = {
    "advapi32.dll", "comdlg32.dll", "crypt32.dll", "d3d11.dll", "d3d9.dll", "dwmapi.dll",
    "dwrite.dll", "dxgi.dll",
    "gdi32.dll", "imm32.dll", "kernel32.dll", "msvcrt.dll", "netapi32.dll", "ole32.dll",
    "oleaut32.dll", "setupapi.dll", "shell32.dll", "shlwapi.dll", "user32.dll", "userenv.dll",
    "uxtheme.dll", "version.dll", "winmm.dll", "ws2_32.dll", "wtsapi32.dll", "mpr.dll",
    "iphlpapi.dll", "dnsapi.dll", "bcrypt.dll", "secur32.dll", "authz.dll", "shcore.dll",
}

ARGS = None


def resource_entries(pe, type_id):
    for entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if entry.id == type_id:
            return entry.directory.entries
    return []


def resource_data(pe, entry):
    leaf = entry.directory.entries[0].data.struct
    return pe.get_data(leaf.OffsetToData, leaf.Size)


class WindowsExecutableTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pe = pefile.PE(ARGS.executable)

    def test_is_a_64_bit_gui_program(self):
        self.assertEqual(self.pe.FILE_HEADER.Machine, pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"])
        self.assertEqual(self.pe.OPTIONAL_HEADER.Subsystem,
                         pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"])

    def test_imports_only_windows_own_dlls(self):
        imported = {entry.dll.decode().lower() for entry in self.pe.DIRECTORY_ENTRY_IMPORT}
        self.assertTrue(imported, "no import table")
        self.assertEqual(imported - SYSTEM_DLLS, set())
        # Wine provides each of them too, so the list above names real system DLLs only.
        system32 = os.path.join(os.environ.get("WINEPREFIX", ""), "drive_c", "windows", "system32")
        if os.path.isdir(system32):
            present = {name.lower() for name in os.listdir(system32)}
            self.assertEqual(imported - present, set())

    def test_nothing_beside_it(self):
        folder = os.path.dirname(os.path.abspath(ARGS.executable))
        self.assertEqual([name for name in os.listdir(folder) if name.lower().endswith(".dll")], [])

    def test_carries_the_manifest(self):
        manifests = resource_entries(self.pe, pefile.RESOURCE_TYPE["RT_MANIFEST"])
        self.assertEqual([entry.id for entry in manifests], [1])
        text = resource_data(self.pe, manifests[0]).decode("utf-8")
        with open(ARGS.manifest, encoding="utf-8") as expected:
            self.assertEqual(text.strip(), expected.read().strip())
        for needle in ('name="VexaPlateImporter.VexaPlateImporter"', 'type="win32"',
                       'version="2.0.0.0"', "<description>VexaPlateImporter</description>",
                       'level="requireAdministrator"', 'uiAccess="false"'):
            self.assertIn(needle, text)

    def test_carries_the_version_resource(self):
        four_parts = ARGS.version + ".0"
        numbers = [int(part) for part in four_parts.split(".")]
        fixed = self.pe.VS_FIXEDFILEINFO[0]
        self.assertEqual([fixed.FileVersionMS >> 16, fixed.FileVersionMS & 0xFFFF,
                          fixed.FileVersionLS >> 16, fixed.FileVersionLS & 0xFFFF], numbers)
        self.assertEqual([fixed.ProductVersionMS >> 16, fixed.ProductVersionMS & 0xFFFF,
                          fixed.ProductVersionLS >> 16, fixed.ProductVersionLS & 0xFFFF], numbers)
        self.assertEqual((fixed.FileOS, fixed.FileType), (0x40004, 1))  # VOS_NT_WINDOWS32, VFT_APP

        tables, translations = {}, []
        for info in self.pe.FileInfo[0]:
            if info.Key == b"StringFileInfo":
                for table in info.StringTable:
                    tables[table.LangID.decode().upper()] = {
                        key.decode(): value.decode() for key, value in table.entries.items()}
            elif info.Key == b"VarFileInfo":
                translations += [var.entry.get(b"Translation") for var in info.Var]
        self.assertEqual(tables, {LANGUAGE_BLOCK: expected_version_strings(ARGS.version)})
        self.assertEqual(translations, ["0x0409 0x04b0"])

    def test_carries_the_screen_reader_bridge(self):
        # Qt's windows platform plugin reaches UI Automation through UIAutomationCore.dll, which it
        # loads when a screen reader asks; Qt Quick's items answer through QAccessibleQuickItem.
        # A Qt configured without accessibility carries neither.
        with open(ARGS.executable, "rb") as f:
            data = f.read()
        self.assertIn("UIAutomationCore".encode("utf-16-le"), data)
        self.assertIn(b"UiaReturnRawElementProvider", data)
        self.assertIn(b"QAccessibleQuickItem", data)

    def test_carries_the_icon_idi_icon1(self):
        groups = resource_entries(self.pe, pefile.RESOURCE_TYPE["RT_GROUP_ICON"])
        self.assertEqual([str(entry.name) for entry in groups], ["IDI_ICON1"])
        data = resource_data(self.pe, groups[0])
        reserved, kind, count = struct.unpack_from("<HHH", data)
        self.assertEqual((reserved, kind), (0, 1))
        images = []
        for index in range(count):
            width, height, _, _, _, bits, _, _ = struct.unpack_from("<BBBBHHIH", data, 6 + 14 * index)
            images.append((width, height, bits))
        self.assertEqual(sorted(images), [(16, 16, 32), (32, 32, 32), (48, 48, 32)])
        self.assertEqual(len(resource_entries(self.pe, pefile.RESOURCE_TYPE["RT_ICON"])), count)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--executable", required=True)
    parser.add_argument("--manifest", required=True)
    parser.add_argument("--version", required=True, help="the project version, e.g. 2.0.0")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
