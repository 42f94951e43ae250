#!/usr/bin/env python3
"""Draws the toolbar icon strip src/resources/toolbar.png.

The strip is 128 x 16 pixels, 8-bit RGBA, eight 16 x 16 icons side by side:
  0 new (a blank sheet with a folded corner)   4 options (a cardboard box)
  1 open (a yellow folder)                     5 separator (fully transparent)
  2 save (a blue floppy disk)                  6 index (a blue open book)
  3 separator (fully transparent)              7 about (a speech bubble)

Each icon is drawn from a character map below: one character per pixel, "."
transparent, every other character a colour of that icon's palette. The file
is written by imagefile.py beside this script and padded with a text chunk to
exactly 2,556 bytes, the size the program registers it with.

    python3 scripts/draw-toolbar.py [output.png] [--preview enlarged.png]
"""

import os
import sys

sys.dont_write_bytecode = True  # keep the source folder clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from imagefile import png_bytes  # noqa: E402

ICON = 16
COUNT = 8
FILE_SIZE = 2556


def rgba(text, alpha=255):
    text = text.lstrip("#")
    return (int(text[0:2], 16), int(text[2:4], 16), int(text[4:6], 16), alpha)


NEW = (
    {
        "K": rgba("4a4f57"),  # outline
        "W": rgba("ffffff"),  # paper
        "w": rgba("e9edf2"),  # paper shade near the right and bottom edges
        "g": rgba("c9ced6"),  # the folded-down corner
        "G": rgba("9aa1ab"),  # crease
    },
    [
        "................",
        "..KKKKKKKK......",
        "..KWWWWWWKK.....",
        "..KWWWWWWKgK....",
        "..KWWWWWWKggK...",
        "..KWWWWWWKgggK..",
        "..KWWWWWWGKKKKK.",
        "..KWWWWWWWWWWwK.",
        "..KWWWWWWWWWWwK.",
        "..KWWWWWWWWWWwK.",
        "..KWWWWWWWWWWwK.",
        "..KWWWWWWWWWWwK.",
        "..KWWWWWWWWWWwK.",
        "..KWwwwwwwwwwwK.",
        "..KKKKKKKKKKKKK.",
        "................",
    ],
)

OPEN = (
    {
        "K": rgba("8a5a00"),  # outline
        "B": rgba("d99a12"),  # back of the folder (in shadow)
        "b": rgba("e8b030"),  # back, lit
        "Y": rgba("ffd24a"),  # front flap
        "L": rgba("fff0a8"),  # highlight along the flap's top edge
        "o": rgba("efb72e"),  # flap shade near the bottom
        "P": rgba("ffffff"),  # paper sticking out
    },
    [
        "................",
        "................",
        ".KKKKK..........",
        "KbbbbbK.........",
        "KbBBBBBKKKKKKK..",
        "KbBBBPPPPPPPBK..",
        "KbBBPPPPPPPPPK..",
        "KbBKKKKKKKKKKKKK",
        "KbKLLLLLLLLLLLLK",
        "KBKYYYYYYYYYYYK.",
        "KKYYYYYYYYYYYYK.",
        "KKYYYYYYYYYYYK..",
        "KYYYYYYYYYYYYK..",
        "KoooooooooooK...",
        "KKKKKKKKKKKKK...",
        "................",
    ],
)

SAVE = (
    {
        "K": rgba("1b2f5e"),  # outline
        "B": rgba("3a6fd0"),  # disk body
        "b": rgba("2a55a8"),  # body shade
        "h": rgba("6f9ae6"),  # body highlight
        "S": rgba("c9d0da"),  # metal shutter
        "s": rgba("8e98a6"),  # shutter shade
        "D": rgba("37404c"),  # shutter window
        "W": rgba("ffffff"),  # label
        "l": rgba("9fb4d8"),  # lines on the label
    },
    [
        "................",
        ".KKKKKKKKKKKKK..",
        ".KhBSSSSSSSSBKK.",
        ".KhBSSSSSDDSBBK.",
        ".KBBSSSSSDDSBBK.",
        ".KBBSSSSSDDSBBK.",
        ".KBBsssssssssBK.",
        ".KBBBBBBBBBBBBK.",
        ".KBWWWWWWWWWWBK.",
        ".KBWllllllllWBK.",
        ".KBWWWWWWWWWWBK.",
        ".KBWllllllllWBK.",
        ".KBWWWWWWWWWWBK.",
        ".KbWWWWWWWWWWbK.",
        ".KKKKKKKKKKKKKK.",
        "................",
    ],
)

BLANK = ({}, ["." * ICON] * ICON)

OPTIONS = (
    {
        "K": rgba("5a3510"),  # outline
        "T": rgba("eaa95a"),  # lid (lit)
        "F": rgba("c8782a"),  # front face
        "S": rgba("98561b"),  # side face (in shadow)
        "t": rgba("f6dcaa"),  # packing tape
        "u": rgba("d9b47c"),  # tape in shadow
        "f": rgba("b36a22"),  # front shade near the bottom
    },
    [
        "................",
        "................",
        "....KKKKKKKKKKK.",
        "...KTTTTttTTTKK.",
        "..KTTTTttTTTKSK.",
        ".KTTTTttTTTKSSK.",
        "KKKKKKuuKKKSSSK.",
        "KFFFFFttFFFKSSK.",
        "KFFFFFttFFFKSSK.",
        "KFFFFFttFFFKSSK.",
        "KFFFFFttFFFKSSK.",
        "KFFFFFttFFFKSSK.",
        "KFFFFFttFFFKSK..",
        "KfffffuufffKK...",
        "KKKKKKKKKKKK....",
        "................",
    ],
)

INDEX = (
    {
        "K": rgba("173a7a"),  # outline
        "C": rgba("2f63c4"),  # cover
        "c": rgba("1f4c9e"),  # cover shade
        "W": rgba("ffffff"),  # pages
        "w": rgba("dfe8f7"),  # page shade towards the spine
        "l": rgba("8fa9d9"),  # lines of text
        "s": rgba("4a5d80"),  # spine crease
    },
    [
        "................",
        "................",
        "................",
        ".KKKK.....KKKK..",
        "KWWWWKK.KKWWWWK.",
        "KWllllwKwllllWK.",
        "KWWWWWwswWWWWWK.",
        "KWllllwswllllWK.",
        "KWWWWWwswWWWWWK.",
        "KWllllwswllllWK.",
        "KWWWWWwswWWWWWK.",
        "KCWWWKKsKKWWWCK.",
        "KCCKKCCsCCKKCCK.",
        ".KcccccKcccccK..",
        "..KKKKK.KKKKK...",
        "................",
    ],
)

ABOUT = (
    {
        "K": rgba("2b4a78"),  # outline
        "W": rgba("ffffff"),  # bubble
        "w": rgba("dbe6f5"),  # bubble shade
        "D": rgba("2f63c4"),  # the dots of text
    },
    [
        "................",
        "...KKKKKKKKKK...",
        "..KWWWWWWWWWWK..",
        ".KWWWWWWWWWWWWK.",
        ".KWWWWWWWWWWWwK.",
        ".KWDDWWDDWWDDwK.",
        ".KWDDWWDDWWDDwK.",
        ".KWWWWWWWWWWWwK.",
        ".KWWWWWWWWWWwwK.",
        "..KwwwwwwwwwwK..",
        "...KKKWKKKKKK...",
        ".....KWK........",
        "....KWK.........",
        "...KK...........",
        "................",
        "................",
    ],
)

ICONS = [NEW, OPEN, SAVE, BLANK, OPTIONS, BLANK, INDEX, ABOUT]


def strip_pixels():
    """Rows of RGBA tuples, 128 wide and 16 high."""
    rows = [[(0, 0, 0, 0)] * (ICON * COUNT) for _ in range(ICON)]
    for index, (palette, picture) in enumerate(ICONS):
        assert len(picture) == ICON, index
        for y, line in enumerate(picture):
            assert len(line) == ICON, (index, y)
            for x, char in enumerate(line):
                if char != ".":
                    rows[y][index * ICON + x] = palette[char]
    return rows


def padded_png(rows, size):
    """The strip as a PNG of exactly size bytes: a text chunk fills the rest."""
    keyword = b"Comment\0"
    fill = size - len(png_bytes(rows, alpha=True)) - 12 - len(keyword)
    if fill < 0:
        raise SystemExit("the icons no longer fit in %d bytes" % size)
    text = keyword + (b"Nightquill Material Editor toolbar " * 100)[:fill]
    return png_bytes(rows, alpha=True, text=text)


def enlarged(rows, scale=12):
    """A preview: each pixel a scale x scale block over a checkerboard."""
    out = []
    for y, row in enumerate(rows):
        for sy in range(scale):
            line = []
            for x, (r, g, b, a) in enumerate(row):
                for sx in range(scale):
                    check = 200 if ((x * scale + sx) // 6 + (y * scale + sy) // 6) % 2 else 235
                    if sx == 0 and x % ICON == 0:
                        check = 255
                    k = a / 255.0
                    line.append(tuple(int(c * k + check * (1 - k)) for c in (r, g, b)) + (255,))
            out.append(line)
    return out


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    output = os.path.join(here, "..", "src", "resources", "toolbar.png")
    preview = None
    args = list(argv)
    if "--preview" in args:
        i = args.index("--preview")
        preview = args[i + 1]
        del args[i : i + 2]
    if args:
        output = args[0]
    rows = strip_pixels()
    data = padded_png(rows, FILE_SIZE)
    assert len(data) == FILE_SIZE
    with open(output, "wb") as f:
        f.write(data)
    if preview:
        with open(preview, "wb") as f:
            f.write(png_bytes(enlarged(rows), alpha=True))


if __name__ == "__main__":
    main(sys.argv[1:])
