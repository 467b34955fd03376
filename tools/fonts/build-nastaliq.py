#!/usr/bin/python3
"""Makes the Nastaliq font that ships beside the add-in, data/IranNastaliq.ttf,
from Debian's Noto Nastaliq Urdu, and its licence text data/IranNastaliq-OFL.txt.

    tools/fonts/build-nastaliq.py [output folder]   (default data/)

The outlines, tables and notices stay as they are; only the names by which
systems list the font change, to the family "IranNastaliq". Needs Debian's
fonts-noto-core and python3-fonttools (scripts/install-packages.sh fonts);
it runs with Debian's own Python, the one python3-fonttools installs into.
"""

import os
import re
import sys
import tempfile
from pathlib import Path

sourceFont = Path("/usr/share/fonts/truetype/noto/NotoNastaliqUrdu-Regular.ttf")
sourceCopyright = Path("/usr/share/doc/fonts-noto-core/copyright")
family = "IranNastaliq"
style = "Regular"
fontFileName = "IranNastaliq.ttf"
licenceFileName = "IranNastaliq-OFL.txt"


def fail(message):
    sys.exit(f"build-nastaliq: {message}")


try:
    from fontTools.ttLib import TTFont
except ImportError:
    fail("fontTools is missing: scripts/install-packages.sh fonts")


def newNames(font):
    """The record text of each name ID that names the font, by name ID."""
    version = font["head"].fontRevision
    names = {
        1: family,
        3: f"{version:.3f};{family}-{style};Tolvirak",
        4: f"{family} {style}",
        6: f"{family}-{style}",
    }
    # The typographic and WWS families follow the family where the source has them.
    present = {record.nameID for record in font["name"].names}
    names.update({nameID: family for nameID in (16, 21) if nameID in present})
    return names


def renamed(source):
    font = TTFont(source, recalcTimestamp=False)
    names = newNames(font)
    table = font["name"]
    for record in table.names:
        if record.nameID in names:
            record.string = names[record.nameID]
    # Only the family, full, PostScript and unique names may name the source.
    left = [
        record.toUnicode()
        for record in table.names
        if record.nameID in (1, 3, 4, 6, 16, 17, 18, 21, 22) and "Noto" in record.toUnicode()
    ]
    if left:
        fail(f"names of the source are left: {left}")
    if not table.getDebugName(0) or not table.getDebugName(13):
        fail(f"{source} lacks its copyright or licence notice")
    # A signature no longer matches a changed font.
    if "DSIG" in font:
        del font["DSIG"]
    return font


def licenceText(font):
    """The font's copyright notice and the OFL as Debian ships it with the font."""
    text = sourceCopyright.read_text(encoding="utf-8")
    match = re.search(r"^License: OFL-1\.1\n((?: .*\n)+)", text, re.MULTILINE)
    if not match:
        fail(f"{sourceCopyright} holds no OFL-1.1 licence text")
    body = [line[1:] for line in match.group(1).splitlines()]
    body = ["" if line == "." else line for line in body]
    notice = font["name"].getDebugName(0)
    return (
        f"{family} is a modified version of Noto Nastaliq Urdu (see LICENSE).\n\n"
        f"{notice}\n\n"
        "This Font Software is licensed under the SIL Open Font License, Version 1.1.\n\n"
        + "\n".join(body)
        + "\n"
    )


def writeAtomically(path, write):
    """Writes through a file beside path, so that a failure leaves no half file."""
    handle, temporary = tempfile.mkstemp(dir=path.parent, prefix=f".{path.name}.")
    os.close(handle)
    try:
        write(temporary)
        os.chmod(temporary, 0o644)
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise


def main():
    if len(sys.argv) > 2:
        fail("usage: build-nastaliq.py [output folder]")
    output = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2] / "data"
    for needed in (sourceFont, sourceCopyright):
        if not needed.is_file():
            fail(f"{needed} is missing: scripts/install-packages.sh fonts")
    if not output.is_dir():
        fail(f"no folder {output}")
    font = renamed(sourceFont)
    writeAtomically(output / fontFileName, lambda path: font.save(path))
    licence = licenceText(font)
    writeAtomically(
        output / licenceFileName, lambda path: Path(path).write_text(licence, encoding="utf-8")
    )
    print(output / fontFileName)


if __name__ == "__main__":
    main()
