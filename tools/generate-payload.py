#!/usr/bin/env python3
"""Regenerate the files embedded in the VEXA Plate Importer.

Writes, relative to the repository root:

  src/assets/PlateDefinitions/<model>-0201.PlateDefinition   plate packages (ZIP archives)
  src/assets/UserManuals/<code> User Guide.pdf               user guides (PDF 1.4)
  src/assets/images/KORVALOGO.png                            logo, 472 x 226 RGBA
  src/assets/icons/vexa-plate-importer-<n>.png               application icons
  src/assets/icons/vexa-plate-importer.svg                   the same icon, scalable
  src/platform/windows/vexa-plate-importer.ico               Windows icon (16, 32, 48)

Only the Python 3 standard library is used. The output is deterministic: fixed timestamps in the
ZIP entries and PDF metadata, fixed entry order, no randomness, so running the script twice gives
identical bytes.

Usage:
  python3 tools/generate-payload.py            write (or overwrite) every file
  python3 tools/generate-payload.py --check    exit 1 if any file on disk differs from what the
                                               script would write
  python3 tools/generate-payload.py --output-root DIR   write below DIR instead of the repo root
"""

import argparse
import io
import math
import os
import struct
import sys
import zipfile
import zlib

ACCENT = (0xA5, 0xB5, 0x22)
LIGHT = (0xE8, 0xE8, 0xE8)
MID_GREY = (0x9A, 0x9A, 0x9A)
DARK = (0x22, 0x22, 0x22)

# Every ZIP entry gets this timestamp so that the archives do not depend on when they were built.
ZIP_TIMESTAMP = (2021, 2, 1, 0, 0, 0)
PDF_DATE = "D:20210201000000Z"

PLATE_REVISION = "0201"
MANIFOLD = "Manifold KR"


# --------------------------------------------------------------------------------------------
# Plate models
# --------------------------------------------------------------------------------------------

class PlateModel:
    def __init__(self, code, description, trap_type, trap_width_um, rows, columns, traps_per_well):
        self.code = code
        self.description = description
        self.trap_type = trap_type
        self.trap_width_um = trap_width_um
        self.rows = rows
        self.columns = columns
        self.traps_per_well = traps_per_well

    @property
    def file_stem(self):
        return "%s-%s" % (self.code, PLATE_REVISION)


PLATE_MODELS = [
    PlateModel("H27K-01", "VEXA Narrow Trap Plate 12um", "Narrow", 12, 2, 4, 240),
    PlateModel("R27K-04", "VEXA Narrow Trap Plate 4um", "Narrow", 4, 2, 4, 320),
    PlateModel("D27W-01", "VEXA Mesh Trap Plate", "Mesh", 8, 1, 4, 96),
    PlateModel("R27N-01", "Plate for Budding Cells", "Budding", 6, 2, 2, 160),
]

USER_GUIDE_CODES = [
    "H27K-01", "H27P-03", "R27K-04", "H27B-03", "H27J-02",
    "R27G-02", "D27W-01", "D27S-03", "R27N-01",
]


# --------------------------------------------------------------------------------------------
# Raster drawing: shapes are signed distance functions (negative inside, in pixels); the
# coverage of a pixel is clamp(0.5 - distance), which gives cheap anti-aliased edges.
# --------------------------------------------------------------------------------------------

def sd_round_box(x, y, x0, y0, x1, y1, r=0.0):
    cx, cy = (x0 + x1) * 0.5, (y0 + y1) * 0.5
    hx, hy = (x1 - x0) * 0.5 - r, (y1 - y0) * 0.5 - r
    qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    inside = min(max(qx, qy), 0.0)
    return outside + inside - r


def sd_circle(x, y, cx, cy, r):
    return math.hypot(x - cx, y - cy) - r


def sd_bar(x, y, ax, ay, bx, by, thickness):
    """A straight stroke from a to b with square (butt) ends, `thickness` wide."""
    dx, dy = bx - ax, by - ay
    length = math.hypot(dx, dy)
    ux, uy = dx / length, dy / length
    px, py = x - ax, y - ay
    along = px * ux + py * uy
    across = -px * uy + py * ux
    qx = abs(along - length * 0.5) - length * 0.5
    qy = abs(across) - thickness * 0.5
    return math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0)


def coverage(distance):
    if distance <= -0.5:
        return 1.0
    if distance >= 0.5:
        return 0.0
    return 0.5 - distance


class Canvas:
    """A straight-alpha RGBA canvas with 'source over' compositing."""

    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(width * height)]

    def fill(self, sdf, color, alpha=1.0, bounds=None):
        """Paint every pixel whose centre is covered by sdf(x, y) with color."""
        x0, y0, x1, y1 = bounds if bounds else (0, 0, self.width, self.height)
        x0, y0 = max(0, int(math.floor(x0)) - 1), max(0, int(math.floor(y0)) - 1)
        x1, y1 = min(self.width, int(math.ceil(x1)) + 1), min(self.height, int(math.ceil(y1)) + 1)
        sr, sg, sb = (c / 255.0 for c in color)
        for j in range(y0, y1):
            cy = j + 0.5
            row = j * self.width
            for i in range(x0, x1):
                a = coverage(sdf(i + 0.5, cy)) * alpha
                if a <= 0.0:
                    continue
                p = self.px[row + i]
                da = p[3]
                oa = a + da * (1.0 - a)
                p[0] = (sr * a + p[0] * da * (1.0 - a)) / oa
                p[1] = (sg * a + p[1] * da * (1.0 - a)) / oa
                p[2] = (sb * a + p[2] * da * (1.0 - a)) / oa
                p[3] = oa

    def rgba_rows(self):
        """Rows of 8-bit RGBA bytes, top row first. Fully transparent pixels are zeroed."""
        rows = []
        for j in range(self.height):
            row = bytearray()
            for i in range(self.width):
                r, g, b, a = self.px[j * self.width + i]
                a8 = int(round(a * 255.0))
                if a8 == 0:
                    row += b"\x00\x00\x00\x00"
                else:
                    row += bytes((int(round(r * 255.0)), int(round(g * 255.0)),
                                  int(round(b * 255.0)), a8))
            rows.append(bytes(row))
        return rows


# --------------------------------------------------------------------------------------------
# PNG encoding
# --------------------------------------------------------------------------------------------

def _png_chunk(kind, data):
    return (struct.pack(">I", len(data)) + kind + data
            + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def _filter_row(kind, row, prev, bpp):
    out = bytearray(len(row))
    for i, x in enumerate(row):
        a = row[i - bpp] if i >= bpp else 0
        b = prev[i]
        c = prev[i - bpp] if i >= bpp else 0
        if kind == 0:
            pred = 0
        elif kind == 1:
            pred = a
        elif kind == 2:
            pred = b
        elif kind == 3:
            pred = (a + b) // 2
        else:
            pred = _paeth(a, b, c)
        out[i] = (x - pred) & 0xFF
    return bytes(out)


def encode_png_rgba(width, height, rows):
    """8-bit RGBA (colour type 6), non-interlaced. Picks a filter per row by the usual
    minimum-sum-of-absolute-differences heuristic."""
    assert len(rows) == height and all(len(r) == width * 4 for r in rows)
    raw = bytearray()
    prev = bytes(width * 4)
    for row in rows:
        best = None
        for kind in range(5):
            filtered = _filter_row(kind, row, prev, 4)
            score = sum(v if v < 128 else 256 - v for v in filtered)
            if best is None or score < best[0]:
                best = (score, kind, filtered)
        raw.append(best[1])
        raw += best[2]
        prev = row
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + _png_chunk(b"IHDR", ihdr)
            + _png_chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + _png_chunk(b"IEND", b""))


# --------------------------------------------------------------------------------------------
# Drawings
# --------------------------------------------------------------------------------------------

def draw_plate_image(model):
    """A top view of the plate: a light slide with the wells in a grid."""
    w, h = 192, 112
    c = Canvas(w, h)
    c.fill(lambda x, y: sd_round_box(x, y, 2, 2, w - 2, h - 2, 10), (0x5A, 0x5A, 0x5A))
    c.fill(lambda x, y: sd_round_box(x, y, 4, 4, w - 4, h - 4, 8), (0xDC, 0xDE, 0xDA))
    # Inlet and outlet ports on the short edges.
    for px in (14, w - 14):
        c.fill(lambda x, y, px=px: sd_circle(x, y, px, h / 2, 5), (0x6E, 0x6E, 0x6E),
               bounds=(px - 7, h / 2 - 7, px + 7, h / 2 + 7))
    area_x0, area_x1 = 30, w - 30
    area_y0, area_y1 = 14, h - 14
    cell_w = (area_x1 - area_x0) / model.columns
    cell_h = (area_y1 - area_y0) / model.rows
    radius = min(cell_w, cell_h) * 0.36
    for r in range(model.rows):
        for col in range(model.columns):
            cx = area_x0 + cell_w * (col + 0.5)
            cy = area_y0 + cell_h * (r + 0.5)
            b = (cx - radius - 2, cy - radius - 2, cx + radius + 2, cy + radius + 2)
            c.fill(lambda x, y, cx=cx, cy=cy: sd_circle(x, y, cx, cy, radius + 1.5),
                   (0x4A, 0x4A, 0x4A), bounds=b)
            c.fill(lambda x, y, cx=cx, cy=cy: sd_circle(x, y, cx, cy, radius), ACCENT, bounds=b)
            # Trap pattern: a few short lines across the well.
            for k in (-1, 0, 1):
                ty = cy + k * radius * 0.45
                half = math.sqrt(max(radius * radius - (ty - cy) ** 2, 0.0)) * 0.7
                c.fill(lambda x, y, ty=ty, cx=cx, half=half:
                       sd_round_box(x, y, cx - half, ty - 0.6, cx + half, ty + 0.6),
                       (0x6B, 0x76, 0x12), bounds=b)
    return encode_png_rgba(w, h, c.rgba_rows())


def _letter_sdfs(letter, ox, oy, w, h, s):
    """Distance functions for a blocky capital drawn in the box (ox, oy, ox + w, oy + h)."""
    x0, y0, x1, y1 = ox, oy, ox + w, oy + h

    def clip(f):
        return lambda x, y: max(f(x, y), sd_round_box(x, y, x0, y0, x1, y1))

    def box(a, b, c, d, r=0.0):
        return lambda x, y: sd_round_box(x, y, a, b, c, d, r)

    def bar(ax, ay, bx, by):
        return clip(lambda x, y: sd_bar(x, y, ax, ay, bx, by, s))

    def ring(a, b, c, d, r):
        inner_r = max(r - s, 1.0)
        return lambda x, y: max(sd_round_box(x, y, a, b, c, d, r),
                                -sd_round_box(x, y, a + s, b + s, c - s, d - s, inner_r))

    if letter == "K":
        ax, ay = x0 + s * 0.6, y0 + h * 0.56
        bx, by = x1 + s * 0.1, y0 - s * 0.55
        # The lower leg starts on the centre line of the upper arm so the two join cleanly.
        jx, jy = ax + (bx - ax) * 0.3, ay + (by - ay) * 0.3
        return [box(x0, y0, x0 + s, y1),
                bar(ax, ay, bx, by),
                bar(jx, jy, x1 + s * 0.2, y1 + s * 0.6)]
    if letter == "O":
        return [ring(x0, y0, x1, y1, s * 1.4)]
    if letter == "R":
        bowl_bottom = y0 + h * 0.58
        return [box(x0, y0, x0 + s, y1),
                lambda x, y: max(ring(x0 - s * 2, y0, x1, bowl_bottom, s * 1.3)(x, y),
                                 x0 - x),
                bar(x0 + s * 1.3, bowl_bottom - s * 0.5, x1 + s * 0.3, y1 + s * 0.6)]
    if letter == "V":
        return [bar(x0 - s * 0.15, y0 - s, x0 + w * 0.5, y1 + s * 0.2),
                bar(x1 + s * 0.15, y0 - s, x0 + w * 0.5, y1 + s * 0.2)]
    if letter == "A":
        return [bar(x0 - s * 0.15, y1 + s, x0 + w * 0.5, y0 - s * 0.2),
                bar(x1 + s * 0.15, y1 + s, x0 + w * 0.5, y0 - s * 0.2),
                box(x0 + s * 0.5, y0 + h * 0.60, x1 - s * 0.5, y0 + h * 0.60 + s * 0.8)]
    raise ValueError(letter)


def draw_logo():
    w, h = 472, 226
    c = Canvas(w, h)

    # The mark: an accent rounded square holding a 3 x 3 grid of wells.
    mx0, my0, size = 22, 38, 150
    c.fill(lambda x, y: sd_round_box(x, y, mx0, my0, mx0 + size, my0 + size, 34), ACCENT,
           bounds=(mx0, my0, mx0 + size, my0 + size))
    pitch = 38
    for r in range(3):
        for col in range(3):
            cx = mx0 + size / 2 + (col - 1) * pitch
            cy = my0 + size / 2 + (r - 1) * pitch
            colour = DARK if (r, col) != (1, 1) else LIGHT
            c.fill(lambda x, y, cx=cx, cy=cy: sd_circle(x, y, cx, cy, 12.5), colour,
                   bounds=(cx - 14, cy - 14, cx + 14, cy + 14))

    # The wordmark.
    lw, lh, stroke, gap = 44, 84, 14, 8
    tx, ty = 198, 58
    for k, letter in enumerate("KORVA"):
        ox = tx + k * (lw + gap)
        parts = _letter_sdfs(letter, ox, ty, lw, lh, stroke)
        c.fill(lambda x, y, parts=parts: min(f(x, y) for f in parts), LIGHT,
               bounds=(ox - 2, ty - 2, ox + lw + 2, ty + lh + 2))

    # An accent underline, shorter than the wordmark.
    text_right = tx + 5 * lw + 4 * gap
    c.fill(lambda x, y: sd_round_box(x, y, tx, ty + lh + 18, text_right, ty + lh + 26, 4),
           ACCENT, bounds=(tx, ty + lh + 16, text_right, ty + lh + 28))
    return encode_png_rgba(w, h, c.rgba_rows())


def draw_icon(size):
    """A dark rounded square with a light plate and a 3 x 2 grid of accent wells."""
    c = Canvas(size, size)
    u = size / 16.0
    c.fill(lambda x, y: sd_round_box(x, y, 0, 0, size, size, 3.2 * u), (0x2E, 0x2E, 0x2E))
    c.fill(lambda x, y: max(sd_round_box(x, y, 0, 0, size, size, 3.2 * u),
                            -sd_round_box(x, y, 0.6 * u, 0.6 * u, size - 0.6 * u,
                                          size - 0.6 * u, 2.6 * u)),
           (0x4A, 0x4A, 0x4A))
    # Coordinates are on a 16-unit grid so that at 16 x 16 the plate edges and wells fall on
    # whole pixels and stay crisp.
    c.fill(lambda x, y: sd_round_box(x, y, 3 * u, 4 * u, 13 * u, 12 * u, 1.0 * u),
           (0xD8, 0xDA, 0xD6))
    radius = 1.2 * u
    for cy in (6 * u, 10 * u):
        for cx in (5 * u, 8 * u, 11 * u):
            c.fill(lambda x, y, cx=cx, cy=cy: sd_circle(x, y, cx, cy, radius), ACCENT)
    return c


def _hex(color):
    return "#%02X%02X%02X" % color


def icon_svg():
    """draw_icon() as vector shapes on the same 16-unit grid, for sizes the PNGs do not cover."""
    wells = "".join('  <circle cx="%d" cy="%d" r="1.2" fill="%s"/>\n' % (cx, cy, _hex(ACCENT))
                    for cy in (6, 10) for cx in (5, 8, 11))
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 16 16">\n'
            '  <rect width="16" height="16" rx="3.2" fill="#4A4A4A"/>\n'
            '  <rect x="0.6" y="0.6" width="14.8" height="14.8" rx="2.6" fill="#2E2E2E"/>\n'
            '  <rect x="3" y="4" width="10" height="8" rx="1" fill="#D8DAD6"/>\n'
            + wells +
            '</svg>\n').encode("ascii")


# --------------------------------------------------------------------------------------------
# Windows icon (classic 32-bit DIB entries: BGRA pixels bottom-up plus a 1-bit AND mask)
# --------------------------------------------------------------------------------------------

def encode_ico(canvases):
    images = []
    for c in canvases:
        n = c.width
        rows = c.rgba_rows()
        xor = bytearray()
        mask = bytearray()
        mask_stride = ((n + 31) // 32) * 4
        for row in reversed(rows):
            mrow = bytearray(mask_stride)
            for i in range(n):
                r, g, b, a = row[i * 4:i * 4 + 4]
                xor += bytes((b, g, r, a))
                if a == 0:
                    mrow[i // 8] |= 0x80 >> (i % 8)
            mask += mrow
        header = struct.pack("<IiiHHIIiiII", 40, n, n * 2, 1, 32, 0,
                             len(xor) + len(mask), 0, 0, 0, 0)
        images.append((n, header + bytes(xor) + bytes(mask)))
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for n, data in images:
        out += struct.pack("<BBBBHHII", n % 256, n % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for _, data in images:
        out += data
    return out


# --------------------------------------------------------------------------------------------
# Plate definition packages
# --------------------------------------------------------------------------------------------

PLATE_DEFINITION_XSD = """<?xml version="1.0" encoding="UTF-8"?>
<!-- Schema for the documents inside a .PlateDefinition package. -->
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" elementFormDefault="qualified">

  <xs:simpleType name="ModelCode">
    <xs:restriction base="xs:string">
      <xs:pattern value="[A-Z][0-9]{2}[A-Z]-[0-9]{2}"/>
    </xs:restriction>
  </xs:simpleType>

  <xs:simpleType name="Revision">
    <xs:restriction base="xs:string">
      <xs:pattern value="[0-9]{4}"/>
    </xs:restriction>
  </xs:simpleType>

  <xs:simpleType name="WellId">
    <xs:restriction base="xs:string">
      <xs:pattern value="[A-H](1[0-2]|[1-9])"/>
    </xs:restriction>
  </xs:simpleType>

  <xs:simpleType name="TrapType">
    <xs:restriction base="xs:string">
      <xs:enumeration value="Narrow"/>
      <xs:enumeration value="Mesh"/>
      <xs:enumeration value="Budding"/>
    </xs:restriction>
  </xs:simpleType>

  <xs:simpleType name="PackagePath">
    <xs:restriction base="xs:string">
      <xs:pattern value="[A-Za-z0-9_.\\-]+(/[A-Za-z0-9_.\\-]+)*"/>
    </xs:restriction>
  </xs:simpleType>

  <xs:complexType name="LayoutType">
    <xs:attribute name="rows" type="xs:positiveInteger" use="required"/>
    <xs:attribute name="columns" type="xs:positiveInteger" use="required"/>
    <xs:attribute name="pitchMm" type="xs:decimal" use="required"/>
  </xs:complexType>

  <xs:complexType name="TrapsType">
    <xs:attribute name="type" type="TrapType" use="required"/>
    <xs:attribute name="widthUm" type="xs:decimal" use="required"/>
    <xs:attribute name="perWell" type="xs:positiveInteger" use="required"/>
  </xs:complexType>

  <xs:complexType name="WellType">
    <xs:attribute name="id" type="WellId" use="required"/>
    <xs:attribute name="row" type="xs:positiveInteger" use="required"/>
    <xs:attribute name="column" type="xs:positiveInteger" use="required"/>
    <xs:attribute name="traps" type="xs:nonNegativeInteger" use="required"/>
  </xs:complexType>

  <xs:complexType name="WellsType">
    <xs:sequence>
      <xs:element name="Well" type="WellType" maxOccurs="unbounded"/>
    </xs:sequence>
  </xs:complexType>

  <xs:element name="PlateDefinition">
    <xs:complexType>
      <xs:sequence>
        <xs:element name="Model" type="ModelCode"/>
        <xs:element name="Revision" type="Revision"/>
        <xs:element name="Description" type="xs:string"/>
        <xs:element name="Manifold" type="xs:string"/>
        <xs:element name="Layout" type="LayoutType"/>
        <xs:element name="Traps" type="TrapsType"/>
        <xs:element name="Wells" type="WellsType"/>
        <xs:element name="Image" type="PackagePath"/>
        <xs:element name="DefaultProtocol" type="PackagePath"/>
      </xs:sequence>
      <xs:attribute name="formatVersion" type="xs:string" use="required"/>
    </xs:complexType>
    <xs:unique name="UniqueWellId">
      <xs:selector xpath="Wells/Well"/>
      <xs:field xpath="@id"/>
    </xs:unique>
  </xs:element>

  <xs:complexType name="StepType">
    <xs:attribute name="name" type="xs:string" use="required"/>
    <xs:attribute name="inlet" type="xs:positiveInteger" use="required"/>
    <xs:attribute name="pressureKPa" type="xs:decimal" use="required"/>
    <xs:attribute name="durationS" type="xs:positiveInteger" use="required"/>
  </xs:complexType>

  <xs:element name="Protocol">
    <xs:complexType>
      <xs:sequence>
        <xs:element name="Name" type="xs:string"/>
        <xs:element name="Model" type="ModelCode"/>
        <xs:element name="Manifold" type="xs:string"/>
        <xs:element name="Steps">
          <xs:complexType>
            <xs:sequence>
              <xs:element name="Step" type="StepType" maxOccurs="unbounded"/>
            </xs:sequence>
          </xs:complexType>
        </xs:element>
      </xs:sequence>
      <xs:attribute name="formatVersion" type="xs:string" use="required"/>
    </xs:complexType>
  </xs:element>
</xs:schema>
"""


def xml_escape(text):
    return (text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
            .replace('"', "&quot;"))


def plate_definition_xml(model):
    wells = []
    for r in range(model.rows):
        for col in range(model.columns):
            wells.append('    <Well id="%s%d" row="%d" column="%d" traps="%d"/>'
                         % ("ABCDEFGH"[r], col + 1, r + 1, col + 1, model.traps_per_well))
    return """<?xml version="1.0" encoding="UTF-8"?>
<PlateDefinition formatVersion="1.0">
  <Model>{code}</Model>
  <Revision>{rev}</Revision>
  <Description>{desc}</Description>
  <Manifold>{manifold}</Manifold>
  <Layout rows="{rows}" columns="{cols}" pitchMm="9.0"/>
  <Traps type="{ttype}" widthUm="{twidth}" perWell="{per}"/>
  <Wells>
{wells}
  </Wells>
  <Image>Images/{code}.png</Image>
  <DefaultProtocol>Protocols/Default.protocol.xml</DefaultProtocol>
</PlateDefinition>
""".format(code=model.code, rev=PLATE_REVISION, desc=xml_escape(model.description),
           manifold=xml_escape(MANIFOLD), rows=model.rows, cols=model.columns,
           ttype=model.trap_type, twidth=model.trap_width_um, per=model.traps_per_well,
           wells="\n".join(wells))


def default_protocol_xml(model):
    load_kpa = "2.0" if model.trap_width_um <= 4 else "3.5"
    return """<?xml version="1.0" encoding="UTF-8"?>
<Protocol formatVersion="1.0">
  <Name>Default</Name>
  <Model>{code}</Model>
  <Manifold>{manifold}</Manifold>
  <Steps>
    <Step name="Prime" inlet="1" pressureKPa="14.0" durationS="300"/>
    <Step name="Load cells" inlet="2" pressureKPa="{load}" durationS="120"/>
    <Step name="Perfuse medium" inlet="1" pressureKPa="5.0" durationS="3600"/>
    <Step name="Wash" inlet="3" pressureKPa="5.0" durationS="600"/>
  </Steps>
</Protocol>
""".format(code=model.code, manifold=xml_escape(MANIFOLD), load=load_kpa)


def plate_package_members(model):
    """The (name, bytes) members of a package, in archive order."""
    return [
        ("%s.PlateDefinition.xml" % model.code, plate_definition_xml(model).encode("utf-8")),
        ("PlateDefinition.xsd", PLATE_DEFINITION_XSD.encode("utf-8")),
        ("Protocols/Default.protocol.xml", default_protocol_xml(model).encode("utf-8")),
        ("Images/%s.png" % model.code, draw_plate_image(model)),
    ]


def build_zip(members):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w") as zf:
        for name, data in members:
            info = zipfile.ZipInfo(name, date_time=ZIP_TIMESTAMP)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 3  # Unix, regardless of the machine running this script
            info.external_attr = 0o100644 << 16
            zf.writestr(info, data, compress_type=zipfile.ZIP_DEFLATED, compresslevel=9)
    return buf.getvalue()


# --------------------------------------------------------------------------------------------
# User guides (hand-written PDF 1.4)
# --------------------------------------------------------------------------------------------

PLATE_DESCRIPTIONS = {m.code: m.description for m in PLATE_MODELS}


def pdf_string(text):
    text.encode("ascii")  # guides are plain ASCII; fail loudly otherwise
    return "(" + text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)") + ")"


def guide_pages(code):
    desc = PLATE_DESCRIPTIONS.get(code, "VEXA microfluidic plate")
    title = "%s User Guide" % code
    page1 = [
        ("H1", title),
        ("SUB", desc),
        ("H2", "About this guide"),
        ("P", "This guide describes how to handle and use the %s plate with the" % code),
        ("P", "VEXA imaging system and the %s." % MANIFOLD),
        ("P", "Read it completely before using the plate for the first time."),
        ("H2", "Package contents"),
        ("P", "- One %s plate, sealed in a sterile pouch" % code),
        ("P", "- A plate definition file for the VEXA control software"),
        ("P", "- This user guide"),
        ("H2", "Handling"),
        ("P", "- Store the plate at room temperature, away from direct sunlight."),
        ("P", "- Open the pouch only immediately before use."),
        ("P", "- Hold the plate by its edges; do not touch the imaging area."),
    ]
    page2 = [
        ("H2", "Setting up"),
        ("P", "1. Install the plate definition with the VEXA Plate Importer."),
        ("P", "2. Seat the plate on the %s and close the clamp." % MANIFOLD),
        ("P", "3. Select %s in the control software and open the default protocol." % code),
        ("P", "4. Prime the plate before loading cells."),
        ("H2", "Running an experiment"),
        ("P", "Follow the steps of the default protocol: prime, load cells, perfuse"),
        ("P", "medium and wash. Adjust pressures and durations to your cell type."),
        ("H2", "Disposal"),
        ("P", "The plate is for single use. Dispose of it according to the rules of"),
        ("P", "your laboratory for biological waste."),
    ]
    return title, [page1, page2]


def page_content(blocks, title, page_no, page_count):
    ops = []
    y = 780.0
    left = 64
    accent = "%.3f %.3f %.3f" % tuple(c / 255.0 for c in ACCENT)
    for kind, text in blocks:
        if kind == "H1":
            y -= 26
            ops.append("BT /F2 24 Tf 0.1 0.1 0.1 rg %d %.1f Td %s Tj ET"
                       % (left, y, pdf_string(text)))
            y -= 12
            ops.append("%s rg %d %.1f 467 3 re f" % (accent, left, y))
        elif kind == "SUB":
            y -= 22
            ops.append("BT /F1 13 Tf 0.35 0.35 0.35 rg %d %.1f Td %s Tj ET"
                       % (left, y, pdf_string(text)))
            y -= 8
        elif kind == "H2":
            y -= 30
            ops.append("BT /F2 14 Tf 0.1 0.1 0.1 rg %d %.1f Td %s Tj ET"
                       % (left, y, pdf_string(text)))
            y -= 6
        else:
            y -= 16
            ops.append("BT /F1 11 Tf 0.15 0.15 0.15 rg %d %.1f Td %s Tj ET"
                       % (left, y, pdf_string(text)))
    footer = "KORVA - %s - page %d of %d" % (title, page_no, page_count)
    ops.append("0.6 0.6 0.6 rg %d 60 467 0.75 re f" % left)
    ops.append("BT /F1 9 Tf 0.4 0.4 0.4 rg %d 46 Td %s Tj ET" % (left, pdf_string(footer)))
    return ("\n".join(ops) + "\n").encode("ascii")


def build_pdf(code):
    title, pages = guide_pages(code)
    # Object numbers: 1 catalog, 2 page tree, 3 Helvetica, 4 Helvetica-Bold, 5 info,
    # then a page object and its content stream for every page.
    objects = {}
    first_page = 6
    kids = []
    for n, blocks in enumerate(pages):
        page_obj = first_page + 2 * n
        content_obj = page_obj + 1
        kids.append(page_obj)
        stream = page_content(blocks, title, n + 1, len(pages))
        objects[page_obj] = ("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] "
                             "/Resources << /Font << /F1 3 0 R /F2 4 0 R >> >> "
                             "/Contents %d 0 R >>" % content_obj).encode("ascii")
        objects[content_obj] = (b"<< /Length %d >>\nstream\n" % len(stream)
                                + stream + b"endstream")
    objects[1] = b"<< /Type /Catalog /Pages 2 0 R >>"
    objects[2] = ("<< /Type /Pages /Kids [%s] /Count %d >>"
                  % (" ".join("%d 0 R" % k for k in kids), len(kids))).encode("ascii")
    objects[3] = (b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                  b"/Encoding /WinAnsiEncoding >>")
    objects[4] = (b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold "
                  b"/Encoding /WinAnsiEncoding >>")
    objects[5] = ("<< /Title %s /Author (KORVA) /Producer (generate-payload.py) "
                  "/CreationDate (%s) /ModDate (%s) >>"
                  % (pdf_string(title), PDF_DATE, PDF_DATE)).encode("ascii")

    # The header line ends in a lone CR (a valid PDF end-of-line). Git treats files with a lone
    # CR as binary, so an autocrlf checkout cannot rewrite line endings and break the offsets.
    out = bytearray(b"%PDF-1.4\r%\xe2\xe3\xcf\xd3\n")
    count = max(objects) + 1
    offsets = [0] * count
    for num in range(1, count):
        offsets[num] = len(out)
        out += b"%d 0 obj\n" % num + objects[num] + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n" % count
    out += b"0000000000 65535 f \n"
    for num in range(1, count):
        out += b"%010d 00000 n \n" % offsets[num]
    out += (b"trailer\n<< /Size %d /Root 1 0 R /Info 5 0 R >>\nstartxref\n%d\n%%%%EOF\n"
            % (count, xref))
    return bytes(out)


# --------------------------------------------------------------------------------------------
# Driver
# --------------------------------------------------------------------------------------------

def payload():
    """All generated files as an ordered list of (path relative to the repo root, bytes)."""
    files = []
    for model in PLATE_MODELS:
        files.append(("src/assets/PlateDefinitions/%s.PlateDefinition" % model.file_stem,
                      build_zip(plate_package_members(model))))
    for code in USER_GUIDE_CODES:
        files.append(("src/assets/UserManuals/%s User Guide.pdf" % code, build_pdf(code)))
    files.append(("src/assets/images/KORVALOGO.png", draw_logo()))
    icons = {}
    for size in (16, 32, 48, 256):
        icons[size] = draw_icon(size)
        c = icons[size]
        files.append(("src/assets/icons/vexa-plate-importer-%d.png" % size,
                      encode_png_rgba(c.width, c.height, c.rgba_rows())))
    files.append(("src/assets/icons/vexa-plate-importer.svg", icon_svg()))
    files.append(("src/platform/windows/vexa-plate-importer.ico",
                  encode_ico([icons[16], icons[32], icons[48]])))
    return files


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--output-root", default=os.path.dirname(os.path.dirname(
        os.path.abspath(__file__))), help="directory to write below (default: the repo root)")
    parser.add_argument("--check", action="store_true",
                        help="compare with the files on disk instead of writing")
    args = parser.parse_args(argv)

    stale = []
    for rel, data in payload():
        path = os.path.join(args.output_root, *rel.split("/"))
        if args.check:
            try:
                with open(path, "rb") as f:
                    same = f.read() == data
            except OSError:
                same = False
            if not same:
                stale.append(rel)
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        print("%7d  %s" % (len(data), rel))
    if args.check:
        for rel in stale:
            print("out of date: %s" % rel, file=sys.stderr)
        return 1 if stale else 0
    return 0


if __name__ == "__main__":
    sys.exit(main())
