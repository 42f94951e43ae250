"""PNG files from rows of pixels, with the standard library only (zlib + struct).

Shared by the scripts that draw the sample media and the toolbar strip, and by
the window journeys that write images of their own:

    import pngfile
    data = pngfile.png_bytes(rows, alpha=True)
    pngfile.write_png(rows, "out.png")

rows is a list of rows, top first; each pixel a tuple of 8-bit red, green, blue
and, with alpha, alpha (a fourth value is dropped without alpha).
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
    header = struct.pack(">IIBBBBB", width, height, 8,
                         TRUECOLOUR_ALPHA if alpha else TRUECOLOUR, 0, 0, 0)
    data = SIGNATURE + chunk(b"IHDR", header)
    if text is not None:
        data += chunk(b"tEXt", text)
    return data + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def write_png(rows, path, alpha=False):
    with open(path, "wb") as f:
        f.write(png_bytes(rows, alpha))
