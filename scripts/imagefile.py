"""PNG and BMP files from rows of pixels, with the standard library only.

Shared by the scripts that draw the sample media and the toolbar strip, and by
the window journeys that write images of their own:

    import imagefile
    data = imagefile.png_bytes(rows, alpha=True)
    imagefile.write_png(rows, "out.png")
    imagefile.write_bmp(rows, "out.bmp")

rows is a list of rows, top first; each pixel a tuple of 8-bit red, green, blue
and, for a PNG with alpha, alpha (a fourth value is dropped where no alpha is
written).
"""

import struct
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"

# The IHDR colour types written here.
TRUECOLOUR = 2
TRUECOLOUR_ALPHA = 6


def chunk(kind, data):
    """One chunk: length, kind, data and the CRC of kind and data."""
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png_bytes(rows, alpha=False, text=None):
    """The bytes of an 8-bit truecolour image (with alpha when asked).

    text, when given, is the data of a tEXt chunk (keyword, zero byte, text)
    placed between the header and the image data."""
    height, width = len(rows), len(rows[0])
    channels = 4 if alpha else 3
    raw = b"".join(b"\0" + bytes(c for px in row for c in px[:channels]) for row in rows)
    return png_from_scanlines(width, height, raw, alpha, text)


def png_from_scanlines(width, height, raw, alpha=False, text=None, level=9):
    """The bytes of an 8-bit truecolour image from its filtered scanlines
    (each row a filter byte and its pixels), compressed at the given level."""
    header = struct.pack(">IIBBBBB", width, height, 8,
                         TRUECOLOUR_ALPHA if alpha else TRUECOLOUR, 0, 0, 0)
    data = SIGNATURE + chunk(b"IHDR", header)
    if text is not None:
        data += chunk(b"tEXt", text)
    return data + chunk(b"IDAT", zlib.compress(raw, level)) + chunk(b"IEND", b"")


def write_png(rows, path, alpha=False):
    with open(path, "wb") as f:
        f.write(png_bytes(rows, alpha))


def write_bmp(rows, path):
    """A 24-bit BMP, bottom row first, each row padded to four bytes."""
    h, w = len(rows), len(rows[0])
    stride = (w * 3 + 3) & ~3
    pixels = bytearray()
    for row in reversed(rows):
        line = bytearray()
        for px in row:
            line += bytes((px[2], px[1], px[0]))
        pixels += line + b"\0" * (stride - len(line))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + pixels)
