#!/usr/bin/env python3
"""Writes a bench-only payload: the packages and user guides of the asset table at their real sizes
(incompressible bytes, like the ZIP and PDF files they stand for) and a resource collection that
embeds them under the same ":/assets/..." paths as the wizard's own payload.

usage: makepayload.py OUTPUT_DIR
"""
import random
import sys
from pathlib import Path

SIZES = {
    "PlateDefinitions/H27K-01-0201.PlateDefinition": 731_575,
    "PlateDefinitions/R27K-04-0201.PlateDefinition": 479_462,
    "PlateDefinitions/D27W-01-0201.PlateDefinition": 700_702,
    "PlateDefinitions/R27N-01-0201.PlateDefinition": 488_258,
    "UserManuals/H27K-01 User Guide.pdf": 1_267_413,
    "UserManuals/H27P-03 User Guide.pdf": 932_937,
    "UserManuals/R27K-04 User Guide.pdf": 886_104,
    "UserManuals/H27B-03 User Guide.pdf": 966_200,
    "UserManuals/H27J-02 User Guide.pdf": 962_660,
    "UserManuals/R27G-02 User Guide.pdf": 1_142_517,
    "UserManuals/D27W-01 User Guide.pdf": 1_182_471,
    "UserManuals/D27S-03 User Guide.pdf": 957_548,
    "UserManuals/R27N-01 User Guide.pdf": 1_134_280,
}


def main():
    out = Path(sys.argv[1])
    entries = []
    for index, (name, size) in enumerate(sorted(SIZES.items())):
        path = out / "assets" / name
        path.parent.mkdir(parents=True, exist_ok=True)
        content = random.Random(index).randbytes(size)
        if not path.exists() or path.read_bytes() != content:
            path.write_bytes(content)
        entries.append(f'        <file alias="assets/{name}">assets/{name}</file>')
    qrc = "<RCC>\n    <qresource prefix=\"/\">\n" + "\n".join(entries) + "\n    </qresource>\n</RCC>\n"
    (out / "payload.qrc").write_text(qrc)


if __name__ == "__main__":
    main()
