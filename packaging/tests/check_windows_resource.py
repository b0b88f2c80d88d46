#!/usr/bin/env python3
"""Compiles the Windows resource script with MinGW-w64 windres and checks what the executable
would carry: a well-formed manifest with the process identity and its elevation request, stored as
resource 1 of type RT_MANIFEST, the icon "IDI_ICON1" with three 32-bit images of 16, 32 and 48
pixels, and the version resource with the project's version and names. Then checks that the same
checks reject resource scripts with typical faults.

The script and the manifest are the ones that CMake made from their templates in the build tree."""

import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

from testtools import require_tool

RT_ICON = 3
RT_GROUP_ICON = 14
RT_VERSION = 16
RT_MANIFEST = 24
VS_FFI_SIGNATURE = 0xFEEF04BD

WINDRES = "x86_64-w64-mingw32-windres"
RC_NAME = "vexa-plate-importer.rc"
MANIFEST_NAME = "vexa-plate-importer.manifest"
ICO_NAME = "vexa-plate-importer.ico"

ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"

ARGS = None


def compile_rc(rc_path, out_path):
    """Returns windres's error text, or None when it compiled."""
    windres = require_tool(WINDRES, "binutils-mingw-w64-x86-64")
    # Only the MinGW binutils are installed, not the MinGW compiler that windres would call by
    # default; the script includes no headers, so the host's preprocessor does as well.
    command = [windres, "--preprocessor=gcc", "--preprocessor-arg=-E",
               "--preprocessor-arg=-xc-header", "--preprocessor-arg=-DRC_INVOKED",
               "-O", "res", rc_path, "-o", out_path]
    result = subprocess.run(command, capture_output=True, text=True,
                            cwd=os.path.dirname(rc_path))
    if result.returncode != 0:
        return "windres failed: " + (result.stderr.strip() or "exit %d" % result.returncode)
    return None


def _read_id(data, pos):
    """A RES type or name: 0xFFFF followed by an ordinal, or a NUL-terminated UTF-16LE string."""
    (first,) = struct.unpack_from("<H", data, pos)
    if first == 0xFFFF:
        (ordinal,) = struct.unpack_from("<H", data, pos + 2)
        return ordinal, pos + 4
    end = pos
    while struct.unpack_from("<H", data, end)[0] != 0:
        end += 2
    return data[pos:end].decode("utf-16-le"), end + 2


def parse_res(data):
    """The entries of a 32-bit RES file as (type, name, language, data) tuples."""
    entries = []
    pos = 0
    while pos + 8 <= len(data):
        data_size, header_size = struct.unpack_from("<II", data, pos)
        kind, after = _read_id(data, pos + 8)
        name, after = _read_id(data, after)
        after = (after + 3) & ~3
        _data_version, _flags, language = struct.unpack_from("<IHH", data, after)
        body = data[pos + header_size:pos + header_size + data_size]
        if not (kind == 0 and data_size == 0):
            entries.append((kind, name, language, body))
        pos = (pos + header_size + data_size + 3) & ~3
    return entries


def _version_block(data, pos):
    """One block of a VS_VERSIONINFO tree: (key, value bytes, children, the position after it)."""
    length, value_length, kind = struct.unpack_from("<HHH", data, pos)
    end = pos + length
    key_end = pos + 6
    while struct.unpack_from("<H", data, key_end)[0] != 0:
        key_end += 2
    key = data[pos + 6:key_end].decode("utf-16-le")
    value_start = (key_end + 2 + 3) & ~3
    # A text value (type 1) counts its length in characters, a binary one in bytes.
    value_size = value_length * 2 if kind == 1 else value_length
    value = data[value_start:value_start + value_size]
    children = []
    child = (value_start + value_size + 3) & ~3
    while child < end:
        block = _version_block(data, child)
        children.append(block[:3])
        child = (block[3] + 3) & ~3
    return key, value, children, end


def version_info(data):
    """The fixed file information and the strings of a version resource, as
    ((file version, product version, file OS, file type), {(language block, name): text},
    [(language, code page)])."""
    key, value, children, _ = _version_block(data, 0)
    if key != "VS_VERSION_INFO" or len(value) != 52:
        return None, {}, []
    fields = struct.unpack_from("<13I", value)
    if fields[0] != VS_FFI_SIGNATURE:
        return None, {}, []
    file_version = (fields[2] >> 16, fields[2] & 0xFFFF, fields[3] >> 16, fields[3] & 0xFFFF)
    product_version = (fields[4] >> 16, fields[4] & 0xFFFF, fields[5] >> 16, fields[5] & 0xFFFF)
    fixed = (file_version, product_version, fields[8], fields[9])
    strings, translations = {}, []
    for child_key, _, grandchildren in children:
        if child_key == "StringFileInfo":
            for table, _, entries in grandchildren:
                for name, text, _ in entries:
                    strings[(table, name)] = text.decode("utf-16-le").rstrip("\0")
        elif child_key == "VarFileInfo":
            for name, pairs, _ in grandchildren:
                if name == "Translation":
                    translations += [struct.unpack_from("<HH", pairs, i)
                                     for i in range(0, len(pairs) - 3, 4)]
    return fixed, strings, translations


# The version resource of the project's version, as Explorer shows it: U.S. English, Unicode.
LANGUAGE_BLOCK = "040904B0"


def expected_version_strings(version):
    four_parts = version + ".0"
    return {
        "CompanyName": "Veridalis",
        "FileDescription": "Tessaron VEXA2 Plate Importer",
        "FileVersion": four_parts,
        "InternalName": "vexa-plate-importer",
        "OriginalFilename": "vexa-plate-importer.exe",
        "ProductName": "Tessaron VEXA2 Plate Importer",
        "ProductVersion": four_parts,
    }


def version_problems(entries, version):
    versions = [e for e in entries if e[0] == RT_VERSION]
    if [e[1] for e in versions] != [1]:
        return ["RT_VERSION resources are named %r, expected exactly [1]" % [e[1] for e in versions]]
    fixed, strings, translations = version_info(versions[0][3])
    if fixed is None:
        return ["RT_VERSION 1 is not a VS_VERSION_INFO with fixed file information"]
    problems = []
    numbers = tuple(int(part) for part in (version + ".0").split("."))
    expected_fixed = (numbers, numbers, 0x40004, 1)
    if fixed != expected_fixed:
        problems.append("fixed file information is %r, expected %r" % (fixed, expected_fixed))
    found = {name: text for (table, name), text in strings.items() if table == LANGUAGE_BLOCK}
    if found != expected_version_strings(version):
        problems.append("version strings are %r, expected %r"
                        % (found, expected_version_strings(version)))
    if translations != [(0x409, 1200)]:
        problems.append("translations are %r, expected [(0x409, 1200)]" % translations)
    return problems


def manifest_problems(manifest_path, version):
    problems = []
    xmllint = require_tool("xmllint", "libxml2-utils")
    lint = subprocess.run([xmllint, "--noout", manifest_path], capture_output=True, text=True)
    if lint.returncode != 0:
        return ["manifest is not well-formed XML: " + lint.stderr.strip()]

    root = ET.parse(manifest_path).getroot()
    if root.tag != ASM_V1 + "assembly":
        problems.append("manifest root is %s, not an asm.v1 assembly" % root.tag)
    if root.get("manifestVersion") != "1.0":
        problems.append("manifestVersion is %r" % root.get("manifestVersion"))

    identity = root.find(ASM_V1 + "assemblyIdentity")
    expected_identity = {"name": "VexaPlateImporter.VexaPlateImporter", "type": "win32",
                         "version": version + ".0"}
    if identity is None:
        problems.append("manifest has no assemblyIdentity")
    elif dict(identity.attrib) != expected_identity:
        problems.append("assemblyIdentity is %r, expected %r"
                        % (dict(identity.attrib), expected_identity))

    description = root.find(ASM_V1 + "description")
    if description is None or description.text != "VexaPlateImporter":
        problems.append("description is not 'VexaPlateImporter'")

    levels = root.findall("%strustInfo/%ssecurity/%srequestedPrivileges/%srequestedExecutionLevel"
                          % (ASM_V3, ASM_V3, ASM_V3, ASM_V3))
    if len(levels) != 1:
        problems.append("manifest has %d requestedExecutionLevel elements, expected 1"
                        % len(levels))
    else:
        expected_level = {"level": "requireAdministrator", "uiAccess": "false"}
        if dict(levels[0].attrib) != expected_level:
            problems.append("requestedExecutionLevel is %r, expected %r"
                            % (dict(levels[0].attrib), expected_level))
    return problems


def resource_problems(entries, manifest_bytes):
    problems = []
    manifests = [e for e in entries if e[0] == RT_MANIFEST]
    if [e[1] for e in manifests] != [1]:
        problems.append("RT_MANIFEST resources are named %r, expected exactly [1]"
                        % [e[1] for e in manifests])
    elif manifests[0][3] != manifest_bytes:
        problems.append("RT_MANIFEST 1 differs from the manifest file")

    groups = [e for e in entries if e[0] == RT_GROUP_ICON]
    if [e[1] for e in groups] != ["IDI_ICON1"]:
        problems.append("icon groups are named %r, expected exactly ['IDI_ICON1']"
                        % [e[1] for e in groups])
        return problems

    icons = {e[1]: e[3] for e in entries if e[0] == RT_ICON}
    group = groups[0][3]
    reserved, kind, count = struct.unpack_from("<HHH", group, 0)
    if (reserved, kind) != (0, 1):
        problems.append("IDI_ICON1 is not an icon group (reserved %d, type %d)" % (reserved, kind))
    sizes = []
    for i in range(count):
        width, height, _colors, _res, planes, bits, size, icon_id = struct.unpack_from(
            "<BBBBHHIH", group, 6 + 14 * i)
        width, height = width or 256, height or 256
        sizes.append(width)
        label = "IDI_ICON1 image %d (%dx%d)" % (i, width, height)
        if width != height or bits != 32 or planes != 1:
            problems.append("%s: %d planes, %d bits per pixel" % (label, planes, bits))
        image = icons.get(icon_id)
        if image is None:
            problems.append("%s: RT_ICON %d is missing" % (label, icon_id))
            continue
        if len(image) != size:
            problems.append("%s: %d bytes, group says %d" % (label, len(image), size))
        header_size, dib_width, dib_height, dib_planes, dib_bits = struct.unpack_from(
            "<IiiHH", image, 0)
        # An icon DIB is twice as high as the image: the colour rows, then the AND mask.
        if (header_size, dib_width, dib_height, dib_bits) != (40, width, 2 * height, 32):
            problems.append("%s: DIB header says %dx%d at %d bits"
                            % (label, dib_width, dib_height // 2, dib_bits))
        mask_stride = ((width + 31) // 32) * 4
        if len(image) != 40 + width * height * 4 + mask_stride * height:
            problems.append("%s: %d bytes do not hold its pixels and mask" % (label, len(image)))
    if sorted(sizes) != [16, 32, 48]:
        problems.append("IDI_ICON1 holds images of %r pixels, expected 16, 32 and 48" % sizes)
    return problems


def problems_of(windows_dir, version):
    """Everything wrong with the resource script in windows_dir, as a list of texts."""
    manifest_path = os.path.join(windows_dir, MANIFEST_NAME)
    problems = manifest_problems(manifest_path, version)
    with tempfile.TemporaryDirectory() as scratch:
        res_path = os.path.join(scratch, "resource.res")
        failure = compile_rc(os.path.join(windows_dir, RC_NAME), res_path)
        if failure:
            return problems + [failure]
        with open(res_path, "rb") as f:
            entries = parse_res(f.read())
    with open(manifest_path, "rb") as f:
        problems += resource_problems(entries, f.read())
    return problems + version_problems(entries, version)


# --- Faults that the checks must catch, each applied to a copy of the real files ------------------

def _edit(name, old, new):
    def apply(folder):
        path = os.path.join(folder, name)
        with open(path, encoding="utf-8") as f:
            text = f.read()
        assert old in text, "%r not in %s" % (old, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text.replace(old, new))
    return apply


def _cut_from(name, marker):
    def apply(folder):
        path = os.path.join(folder, name)
        with open(path, encoding="utf-8") as f:
            text = f.read()
        assert marker in text, "%r not in %s" % (marker, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text[:text.index(marker)])
    return apply


def _drop_last_icon_image(folder):
    path = os.path.join(folder, ICO_NAME)
    with open(path, "rb") as f:
        data = bytearray(f.read())
    (count,) = struct.unpack_from("<H", data, 4)
    # Rewrites the directory with one entry fewer; the offsets shift by one 16-byte entry.
    entries = [list(struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)) for i in range(count)]
    kept = entries[:-1]
    out = struct.pack("<HHH", 0, 1, len(kept))
    for e in kept:
        e[7] -= 16
        out += struct.pack("<BBBBHHII", *e)
    out += data[6 + 16 * count:entries[-1][7]]
    with open(path, "wb") as f:
        f.write(out)


def _set_icon_bit_depth(bits):
    def apply(folder):
        path = os.path.join(folder, ICO_NAME)
        with open(path, "rb") as f:
            data = bytearray(f.read())
        struct.pack_into("<H", data, 6 + 6, bits)
        with open(path, "wb") as f:
            f.write(data)
    return apply


FAULTS = [
    # (what is wrong, how to make it so, a fragment of the problem the checks must report)
    ("execution level asInvoker",
     _edit(MANIFEST_NAME, 'level="requireAdministrator"', 'level="asInvoker"'), "asInvoker"),
    ("UI access true",
     _edit(MANIFEST_NAME, 'uiAccess="false"', 'uiAccess="true"'), "'uiAccess': 'true'"),
    ("identity version of another release",
     _edit(MANIFEST_NAME, 'version="2.0.0.0"', 'version="1.9.0.0"'), "1.9.0.0"),
    ("identity name changed",
     _edit(MANIFEST_NAME, '"VexaPlateImporter.VexaPlateImporter"', '"VexaPlateImporter"'),
     "assemblyIdentity"),
    ("description changed",
     _edit(MANIFEST_NAME, "<description>VexaPlateImporter<", "<description>Vexa Plate Importer<"),
     "description"),
    ("manifest not well-formed",
     _edit(MANIFEST_NAME, "</assembly>", "</assembly"), "not well-formed"),
    ("manifest not embedded",
     _edit(RC_NAME, '1 24 "vexa-plate-importer.manifest"', ""), "RT_MANIFEST resources"),
    ("manifest under another id",
     _edit(RC_NAME, '1 24 "vexa-plate-importer.manifest"', '2 24 "vexa-plate-importer.manifest"'),
     "RT_MANIFEST resources are named [2]"),
    ("icon under a numeric id",
     _edit(RC_NAME, "IDI_ICON1 ICON", "1 ICON"), "icon groups are named [1]"),
    ("icon file missing",
     _edit(RC_NAME, '"vexa-plate-importer.ico"', '"missing.ico"'), "windres failed"),
    ("icon without its 48 px image", _drop_last_icon_image, "[16, 32] pixels"),
    ("icon image of 8 bits per pixel", _set_icon_bit_depth(8), "8 bits per pixel"),
    ("no version resource",
     _cut_from(RC_NAME, "1 VERSIONINFO"), "RT_VERSION resources"),
    ("file version of another release",
     _edit(RC_NAME, "FILEVERSION 2,0,0,0", "FILEVERSION 1,9,0,0"), "(1, 9, 0, 0)"),
    ("version string of another release",
     _edit(RC_NAME, 'VALUE "ProductVersion", "2.0.0.0"', 'VALUE "ProductVersion", "1.9.0.0"'),
     "'ProductVersion': '1.9.0.0'"),
    ("the maker spelt otherwise",
     _edit(RC_NAME, '"CompanyName", "Veridalis"', '"CompanyName", "QNT Veridalis"'),
     "'CompanyName': 'QNT Veridalis'"),
    ("original file name missing",
     _edit(RC_NAME, 'VALUE "OriginalFilename", "vexa-plate-importer.exe"', ""), "version strings"),
    ("strings in another language block",
     _edit(RC_NAME, 'BLOCK "040904B0"', 'BLOCK "040704B0"'), "version strings are {}"),
    ("a DLL, not a program", _edit(RC_NAME, "FILETYPE 0x1", "FILETYPE 0x2"), "fixed file information"),
]


class WindowsResourceTest(unittest.TestCase):
    def setUp(self):
        self.windows_dir = ARGS.resource_dir

    def test_the_resource_script_carries_manifest_and_icon(self):
        self.assertEqual(problems_of(self.windows_dir, ARGS.version), [])

    def test_each_fault_is_caught(self):
        for label, apply, expected in FAULTS:
            with self.subTest(label), tempfile.TemporaryDirectory() as folder:
                for name in (RC_NAME, MANIFEST_NAME, ICO_NAME):
                    shutil.copy(os.path.join(self.windows_dir, name), folder)
                apply(folder)
                problems = problems_of(folder, ARGS.version)
                self.assertTrue(any(expected in p for p in problems),
                                "%r not among %r" % (expected, problems))


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--resource-dir", required=True,
                        help="the folder where CMake made the resource script and the manifest")
    parser.add_argument("--version", required=True, help="the project version, e.g. 2.0.0")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
