#!/usr/bin/python3
"""Regenerate the files embedded in the VEXA Plate Importer.

Writes, relative to the repository root:

  src/assets/PlateDefinitions/<model>-0201.PlateDefinition   plate packages (ZIP archives)
  src/assets/UserManuals/<code> User Guide.pdf               user guides (PDF 1.4)
  src/assets/images/KORVALOGO.png                            logo, 472 x 226 RGBA
  src/assets/icons/vexa-plate-importer-<n>.png               application icons
  src/assets/icons/vexa-plate-importer.svg                   the same icon, scalable
  src/platform/windows/vexa-plate-importer.ico               Windows icon (16, 32, 48)

Pictures and guides are drawn with cairo (Debian: python3-cairo), the Windows icon is written by
Pillow (python3-pil), and the guides' text is set in DejaVu Sans (fonts-dejavu-core); run it with
Debian's /usr/bin/python3. The output is deterministic for given versions of these: fixed
timestamps in the ZIP entries and PDF metadata, fixed entry order, no randomness, so running the
script twice gives identical bytes.

Usage:
  tools/generate-payload.py            write (or overwrite) every file
  tools/generate-payload.py --check    exit 1 if any file on disk differs from what the script
                                       would write
  tools/generate-payload.py --output-root DIR   write below DIR instead of the repo root
"""

import argparse
import io
import math
import os
import struct
import sys
import zipfile

try:
    import cairo
    from PIL import Image
except ImportError as missing:
    sys.exit("%s: needs python3-cairo and python3-pil (scripts/setup.sh --tests installs them), "
             "run with /usr/bin/python3" % missing)

ACCENT = (0xA5, 0xB5, 0x22)
LIGHT = (0xE8, 0xE8, 0xE8)
DARK = (0x22, 0x22, 0x22)

# Every ZIP entry gets this timestamp so that the archives do not depend on when they were built.
ZIP_TIMESTAMP = (2021, 2, 1, 0, 0, 0)
PDF_DATE = "2021-02-01T00:00:00Z"

PLATE_REVISION = "0201"
MANIFOLD = "Manifold KR"
GUIDE_FONT = "DejaVu Sans"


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
# Drawing with cairo
# --------------------------------------------------------------------------------------------

def rgb(color):
    return tuple(c / 255.0 for c in color)


def rounded_rect(cr, x0, y0, x1, y1, r):
    r = min(r, (x1 - x0) / 2.0, (y1 - y0) / 2.0)
    cr.new_sub_path()
    cr.arc(x1 - r, y0 + r, r, -math.pi / 2, 0)
    cr.arc(x1 - r, y1 - r, r, 0, math.pi / 2)
    cr.arc(x0 + r, y1 - r, r, math.pi / 2, math.pi)
    cr.arc(x0 + r, y0 + r, r, math.pi, 3 * math.pi / 2)
    cr.close_path()


def fill_rounded(cr, x0, y0, x1, y1, r, color):
    rounded_rect(cr, x0, y0, x1, y1, r)
    cr.set_source_rgb(*rgb(color))
    cr.fill()


def fill_circle(cr, cx, cy, r, color):
    cr.new_sub_path()
    cr.arc(cx, cy, r, 0, 2 * math.pi)
    cr.set_source_rgb(*rgb(color))
    cr.fill()


def png(surface):
    out = io.BytesIO()
    surface.write_to_png(out)
    return out.getvalue()


def draw_plate_image(model):
    """A top view of the plate: a light slide with the wells in a grid."""
    w, h = 192, 112
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, h)
    cr = cairo.Context(surface)
    fill_rounded(cr, 2, 2, w - 2, h - 2, 10, (0x5A, 0x5A, 0x5A))
    fill_rounded(cr, 4, 4, w - 4, h - 4, 8, (0xDC, 0xDE, 0xDA))
    # Inlet and outlet ports on the short edges.
    for px in (14, w - 14):
        fill_circle(cr, px, h / 2, 5, (0x6E, 0x6E, 0x6E))
    area_x0, area_x1 = 30, w - 30
    area_y0, area_y1 = 14, h - 14
    cell_w = (area_x1 - area_x0) / model.columns
    cell_h = (area_y1 - area_y0) / model.rows
    radius = min(cell_w, cell_h) * 0.36
    for r in range(model.rows):
        for col in range(model.columns):
            cx = area_x0 + cell_w * (col + 0.5)
            cy = area_y0 + cell_h * (r + 0.5)
            fill_circle(cr, cx, cy, radius + 1.5, (0x4A, 0x4A, 0x4A))
            fill_circle(cr, cx, cy, radius, ACCENT)
            # Trap pattern: a few short lines across the well.
            for k in (-1, 0, 1):
                ty = cy + k * radius * 0.45
                half = math.sqrt(max(radius * radius - (ty - cy) ** 2, 0.0)) * 0.7
                cr.rectangle(cx - half, ty - 0.6, 2 * half, 1.2)
                cr.set_source_rgb(*rgb((0x6B, 0x76, 0x12)))
                cr.fill()
    return png(surface)


def stroke_letter(cr, letter, x0, y0, w, h, s):
    """A blocky capital in the box (x0, y0, x0 + w, y0 + h), strokes s wide."""
    x1, y1 = x0 + w, y0 + h
    cr.save()
    cr.rectangle(x0, y0, w, h)
    cr.clip()
    cr.set_line_width(s)
    cr.set_line_cap(cairo.LINE_CAP_BUTT)

    def bar(ax, ay, bx, by):
        cr.move_to(ax, ay)
        cr.line_to(bx, by)
        cr.stroke()

    def ring(a, b, c, d, r):
        cr.set_fill_rule(cairo.FILL_RULE_EVEN_ODD)
        rounded_rect(cr, a, b, c, d, r)
        rounded_rect(cr, a + s, b + s, c - s, d - s, max(r - s, 1.0))
        cr.fill()
        cr.set_fill_rule(cairo.FILL_RULE_WINDING)

    if letter == "K":
        cr.rectangle(x0, y0, s, h)
        cr.fill()
        ax, ay = x0 + s * 0.6, y0 + h * 0.56
        bx, by = x1 + s * 0.1, y0 - s * 0.55
        # The lower leg starts on the centre line of the upper arm so the two join cleanly.
        jx, jy = ax + (bx - ax) * 0.3, ay + (by - ay) * 0.3
        bar(ax, ay, bx, by)
        bar(jx, jy, x1 + s * 0.2, y1 + s * 0.6)
    elif letter == "O":
        ring(x0, y0, x1, y1, s * 1.4)
    elif letter == "R":
        cr.rectangle(x0, y0, s, h)
        cr.fill()
        bowl_bottom = y0 + h * 0.58
        ring(x0 - s * 2, y0, x1, bowl_bottom, s * 1.3)
        bar(x0 + s * 1.3, bowl_bottom - s * 0.5, x1 + s * 0.3, y1 + s * 0.6)
    elif letter == "V":
        bar(x0 - s * 0.15, y0 - s, x0 + w * 0.5, y1 + s * 0.2)
        bar(x1 + s * 0.15, y0 - s, x0 + w * 0.5, y1 + s * 0.2)
    elif letter == "A":
        bar(x0 - s * 0.15, y1 + s, x0 + w * 0.5, y0 - s * 0.2)
        bar(x1 + s * 0.15, y1 + s, x0 + w * 0.5, y0 - s * 0.2)
        cr.rectangle(x0 + s * 0.5, y0 + h * 0.60, w - s, s * 0.8)
        cr.fill()
    else:
        raise ValueError(letter)
    cr.restore()


def draw_logo():
    w, h = 472, 226
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, h)
    cr = cairo.Context(surface)

    # The mark: an accent rounded square holding a 3 x 3 grid of wells.
    mx0, my0, size = 22, 38, 150
    fill_rounded(cr, mx0, my0, mx0 + size, my0 + size, 34, ACCENT)
    pitch = 38
    for r in range(3):
        for col in range(3):
            cx = mx0 + size / 2 + (col - 1) * pitch
            cy = my0 + size / 2 + (r - 1) * pitch
            fill_circle(cr, cx, cy, 12.5, DARK if (r, col) != (1, 1) else LIGHT)

    # The wordmark.
    lw, lh, stroke, gap = 44, 84, 14, 8
    tx, ty = 198, 58
    cr.set_source_rgb(*rgb(LIGHT))
    for k, letter in enumerate("KORVA"):
        stroke_letter(cr, letter, tx + k * (lw + gap), ty, lw, lh, stroke)

    # An accent underline, shorter than the wordmark.
    text_right = tx + 5 * lw + 4 * gap
    fill_rounded(cr, tx, ty + lh + 18, text_right, ty + lh + 26, 4, ACCENT)
    return png(surface)


def draw_icon(size):
    """A dark rounded square with a light plate and a 3 x 2 grid of accent wells."""
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, size, size)
    cr = cairo.Context(surface)
    # Coordinates are on a 16-unit grid so that at 16 x 16 the plate edges and wells fall on
    # whole pixels and stay crisp.
    cr.scale(size / 16.0, size / 16.0)
    fill_rounded(cr, 0, 0, 16, 16, 3.2, (0x4A, 0x4A, 0x4A))
    fill_rounded(cr, 0.6, 0.6, 15.4, 15.4, 2.6, (0x2E, 0x2E, 0x2E))
    fill_rounded(cr, 3, 4, 13, 12, 1.0, (0xD8, 0xDA, 0xD6))
    for cy in (6, 10):
        for cx in (5, 8, 11):
            fill_circle(cr, cx, cy, 1.2, ACCENT)
    surface.flush()
    return surface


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


def encode_ico(surfaces):
    """A Windows icon with one classic 32-bit entry per surface: BGRA pixels bottom-up, then the
    1-bit AND mask. Pillow writes the pixels as a DIB and the mask's bits, but leaves the mask out
    of 32-bit entries in its own ICO writer, and a loader that follows the format reads past the
    pixels for it; so the directory around them is written here."""
    entries = []
    for surface in surfaces:
        image = Image.open(io.BytesIO(png(surface))).convert("RGBA")
        width, height = image.size
        dib = io.BytesIO()
        image.save(dib, "DIB")
        dib = dib.getvalue()
        # An icon's DIB header counts the pixels and the mask: twice the height.
        dib = dib[:8] + struct.pack("<i", 2 * height) + dib[12:]
        transparent = image.getchannel("A").point(lambda a: 255 if a == 0 else 0).convert("1")
        stride = (width + 31) // 32 * 4
        mask = transparent.tobytes("raw", ("1", stride, -1))
        entries.append((width, height, dib + mask))
    out = struct.pack("<HHH", 0, 1, len(entries))
    offset = 6 + 16 * len(entries)
    for width, height, data in entries:
        out += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, _, data in entries)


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
# User guides
# --------------------------------------------------------------------------------------------

PLATE_DESCRIPTIONS = {m.code: m.description for m in PLATE_MODELS}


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



def build_pdf(code):
    title, pages = guide_pages(code)
    out = io.BytesIO()
    surface = cairo.PDFSurface(out, 595, 842)
    surface.restrict_to_version(cairo.PDFVersion.VERSION_1_4)
    for key, value in ((cairo.PDFMetadata.TITLE, title), (cairo.PDFMetadata.AUTHOR, "KORVA"),
                       (cairo.PDFMetadata.CREATOR, "generate-payload.py"),
                       (cairo.PDFMetadata.CREATE_DATE, PDF_DATE),
                       (cairo.PDFMetadata.MOD_DATE, PDF_DATE)):
        surface.set_metadata(key, value)
    cr = cairo.Context(surface)
    left = 64

    def text(x, y, size, bold, grey, line):
        cr.select_font_face(GUIDE_FONT, cairo.FONT_SLANT_NORMAL,
                            cairo.FONT_WEIGHT_BOLD if bold else cairo.FONT_WEIGHT_NORMAL)
        cr.set_font_size(size)
        cr.set_source_rgb(grey, grey, grey)
        cr.move_to(x, y)
        cr.show_text(line)

    for number, blocks in enumerate(pages, 1):
        # PDF space counts y upwards from the bottom; cairo's from the top.
        y = 842 - 780.0
        for kind, line in blocks:
            line.encode("ascii")  # guides are plain ASCII; fail loudly otherwise
            if kind == "H1":
                y += 26
                text(left, y, 24, True, 0.1, line)
                y += 12
                cr.set_source_rgb(*rgb(ACCENT))
                cr.rectangle(left, y - 3, 467, 3)
                cr.fill()
            elif kind == "SUB":
                y += 22
                text(left, y, 13, False, 0.35, line)
                y += 8
            elif kind == "H2":
                y += 30
                text(left, y, 14, True, 0.1, line)
                y += 6
            else:
                y += 16
                text(left, y, 11, False, 0.15, line)
        cr.set_source_rgb(0.6, 0.6, 0.6)
        cr.rectangle(left, 842 - 60 - 0.75, 467, 0.75)
        cr.fill()
        text(left, 842 - 46, 9, False, 0.4,
             "KORVA - %s - page %d of %d" % (title, number, len(pages)))
        cr.show_page()
    surface.finish()
    return out.getvalue()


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
    icons = {size: draw_icon(size) for size in (16, 32, 48, 256)}
    for size, surface in icons.items():
        files.append(("src/assets/icons/vexa-plate-importer-%d.png" % size, png(surface)))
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
