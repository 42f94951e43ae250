"""PNG and BMP files from rows of pixels, with the standard library only.

Shared by the scripts that draw the sample media and the toolbar strip, and by
the window journeys that write images of their own:

    import imagefile
    data = imagefile.png_bytes(rows, alpha=True)
    imagefile.write_png(rows, "out.png")
    imagefile.write_bmp(rows, "out.bmp")
    width, height, rows = imagefile.read_png("in.png")

rows is a list of rows, top first; each pixel a tuple of 8-bit red, green, blue
and, for a PNG with alpha, alpha (a fourth value is dropped where no alpha is
written). read_png reads 8-bit truecolour PNG files back as rows of RGB tuples.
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


def read_png(path):
    """Width, height and rows (top first) of RGB tuples of an 8-bit truecolour
    PNG file, with or without alpha (dropped), not interlaced."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != SIGNATURE:
        raise ValueError(f"{path} is not a PNG file")
    pos, idat, header = 8, b"", None
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", data[pos + 8:pos + 8 + 13])
        elif kind == b"IDAT":
            idat += data[pos + 8:pos + 8 + length]
        pos += 12 + length
    if header is None:
        raise ValueError(f"{path} has no header")
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (TRUECOLOUR, TRUECOLOUR_ALPHA) or interlace:
        raise ValueError(f"{path}: only 8-bit truecolour without interlacing is read")
    step = 3 if colour == TRUECOLOUR else 4
    raw, stride = zlib.decompress(idat), width * step
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - step] if i >= step else 0
            up, corner = previous[i], previous[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                guess = left + up - corner
                near = min((abs(guess - left), 0, left), (abs(guess - up), 1, up),
                           (abs(guess - corner), 2, corner))[2]
                line[i] = (line[i] + near) & 255
        rows.append([tuple(line[x * step:x * step + 3]) for x in range(width)])
        previous = line
    return width, height, rows
