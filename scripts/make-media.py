#!/usr/bin/env python3
"""Generates the sample media shipped with the editor (media/meshes, media/textures).

Everything is computed here from simple shapes and patterns, so the files can be
rebuilt at any time:  python3 scripts/make-media.py [media-folder]

Meshes are written in the engine's own axis convention: +Y up, +Z away from the
viewer, and triangles wound clockwise when seen from their front side.
Textures use Python's standard library only (PNG and BMP through imagefile.py
beside this script), except the JPEG, which goes through ImageMagick's `convert` (from a PNG
written here).
"""

import math
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # keep the source folder clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from imagefile import write_bmp, write_png  # noqa: E402

# ---------------------------------------------------------------------------
# Small vector helpers


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def normalize(v):
    length = math.sqrt(dot(v, v)) or 1.0
    return (v[0] / length, v[1] / length, v[2] / length)


class Mesh:
    """Vertices with position, normal and texture coordinate; triangles as index triples."""

    def __init__(self):
        self.positions, self.normals, self.uvs, self.triangles = [], [], [], []

    def vertex(self, pos, normal, uv):
        self.positions.append(pos)
        self.normals.append(normalize(normal))
        self.uvs.append(uv)
        return len(self.positions) - 1

    def triangle(self, a, b, c):
        """Adds a, b, c, turned if needed so the face is clockwise seen from where the
        vertex normals point (front faces are clockwise for the engine)."""
        pa, pb, pc = self.positions[a], self.positions[b], self.positions[c]
        face = cross(sub(pb, pa), sub(pc, pa))
        outward = self.normals[a]
        # With the engine's axes, a face that is clockwise seen from its front has
        # (b - a) x (c - a) pointing out of that front.
        if dot(face, outward) < 0:
            b, c = c, b
        self.triangles.append((a, b, c))

    def quad(self, a, b, c, d):
        self.triangle(a, b, c)
        self.triangle(a, c, d)


def make_sphere(radius=1.5, slices=64, stacks=32):
    mesh = Mesh()
    for i in range(stacks + 1):
        phi = math.pi * i / stacks  # 0 at the top
        for j in range(slices + 1):
            theta = 2.0 * math.pi * j / slices
            n = (math.sin(phi) * math.cos(theta), math.cos(phi), math.sin(phi) * math.sin(theta))
            mesh.vertex((radius * n[0], radius * n[1], radius * n[2]), n, (j / slices, i / stacks))
    row = slices + 1
    for i in range(stacks):
        for j in range(slices):
            a, b = i * row + j, i * row + j + 1
            c, d = (i + 1) * row + j + 1, (i + 1) * row + j
            if i != 0:
                mesh.triangle(a, b, c)
            if i != stacks - 1:
                mesh.triangle(a, c, d)
    return mesh


def add_box(mesh, lo, hi, uv_scale=1.0):
    """An axis-aligned box with flat faces (four vertices per face)."""
    x0, y0, z0 = lo
    x1, y1, z1 = hi
    faces = [
        ((1, 0, 0), [(x1, y1, z0), (x1, y1, z1), (x1, y0, z1), (x1, y0, z0)]),
        ((-1, 0, 0), [(x0, y1, z1), (x0, y1, z0), (x0, y0, z0), (x0, y0, z1)]),
        ((0, 1, 0), [(x0, y1, z1), (x1, y1, z1), (x1, y1, z0), (x0, y1, z0)]),
        ((0, -1, 0), [(x0, y0, z0), (x1, y0, z0), (x1, y0, z1), (x0, y0, z1)]),
        ((0, 0, 1), [(x1, y1, z1), (x0, y1, z1), (x0, y0, z1), (x1, y0, z1)]),
        ((0, 0, -1), [(x0, y1, z0), (x1, y1, z0), (x1, y0, z0), (x0, y0, z0)]),
    ]
    corners = [(0, 0), (uv_scale, 0), (uv_scale, uv_scale), (0, uv_scale)]
    for normal, quad in faces:
        ids = [mesh.vertex(p, normal, uv) for p, uv in zip(quad, corners)]
        mesh.quad(*ids)
    return mesh


def make_cube(half=1.0):
    return add_box(Mesh(), (-half, -half, -half), (half, half, half))


def make_plane(size=3.0, cells=8):
    """A square standing in the XY plane, facing the viewer (normal -Z)."""
    mesh = Mesh()
    half = size / 2
    for i in range(cells + 1):
        for j in range(cells + 1):
            x = -half + size * j / cells
            y = half - size * i / cells
            mesh.vertex((x, y, 0.0), (0, 0, -1), (j / cells, i / cells))
    row = cells + 1
    for i in range(cells):
        for j in range(cells):
            mesh.quad(i * row + j, i * row + j + 1, (i + 1) * row + j + 1, (i + 1) * row + j)
    return mesh


def make_cylinder(radius=1.0, height=2.5, slices=32):
    mesh = Mesh()
    top, bottom = height / 2, -height / 2
    for j in range(slices + 1):
        theta = 2.0 * math.pi * j / slices
        n = (math.cos(theta), 0.0, math.sin(theta))
        u = j / slices
        mesh.vertex((radius * n[0], top, radius * n[2]), n, (u, 0.0))
        mesh.vertex((radius * n[0], bottom, radius * n[2]), n, (u, 1.0))
    for j in range(slices):
        a, b = 2 * j, 2 * j + 1
        c, d = 2 * j + 3, 2 * j + 2
        mesh.quad(a, b, c, d)
    for y, ny in ((top, 1.0), (bottom, -1.0)):
        centre = mesh.vertex((0.0, y, 0.0), (0, ny, 0), (0.5, 0.5))
        rim = []
        for j in range(slices + 1):
            theta = 2.0 * math.pi * j / slices
            c, s = math.cos(theta), math.sin(theta)
            rim.append(mesh.vertex((radius * c, y, radius * s), (0, ny, 0),
                                   (0.5 + 0.5 * c, 0.5 - 0.5 * s)))
        for j in range(slices):
            mesh.triangle(centre, rim[j], rim[j + 1])
    return mesh


def make_torus(major=1.1, minor=0.45, rings=32, sides=16):
    mesh = Mesh()
    for i in range(rings + 1):
        u = 2.0 * math.pi * i / rings
        cu, su = math.cos(u), math.sin(u)
        for j in range(sides + 1):
            v = 2.0 * math.pi * j / sides
            cv, sv = math.cos(v), math.sin(v)
            n = (cv * cu, sv, cv * su)
            p = ((major + minor * cv) * cu, minor * sv, (major + minor * cv) * su)
            mesh.vertex(p, n, (2.0 * i / rings, j / sides))
    row = sides + 1
    for i in range(rings):
        for j in range(sides):
            mesh.quad(i * row + j, i * row + j + 1, (i + 1) * row + j + 1, (i + 1) * row + j)
    return mesh


def make_pedestal():
    """Three stacked boxes: every face axis-aligned."""
    mesh = Mesh()
    add_box(mesh, (-1.25, -1.25, -1.25), (1.25, -0.75, 1.25))
    add_box(mesh, (-0.75, -0.75, -0.75), (0.75, 0.75, 0.75))
    add_box(mesh, (-1.0, 0.75, -1.0), (1.0, 1.25, 1.0))
    return mesh


# ---------------------------------------------------------------------------
# Mesh writers


def write_x(mesh, path, name):
    """DirectX text format with normals, texture coordinates and one white material."""

    def vec(values):
        return ";".join("%.6f" % v for v in values) + ";"

    nv, nt = len(mesh.positions), len(mesh.triangles)
    out = ["xof 0303txt 0032", "", "Frame %s {" % name,
           " FrameTransformMatrix {",
           "  1.000000,0.000000,0.000000,0.000000,0.000000,1.000000,0.000000,0.000000,"
           "0.000000,0.000000,1.000000,0.000000,0.000000,0.000000,0.000000,1.000000;;",
           " }", " Mesh %sMesh {" % name, "  %d;" % nv]
    out += ["  %s%s" % (vec(p), ";" if i == nv - 1 else ",") for i, p in enumerate(mesh.positions)]
    out.append("  %d;" % nt)
    faces = ["  3;%d,%d,%d;" % t for t in mesh.triangles]
    out += [f + (";" if i == nt - 1 else ",") for i, f in enumerate(faces)]
    out += ["  MeshNormals {", "   %d;" % nv]
    out += ["   %s%s" % (vec(n), ";" if i == nv - 1 else ",") for i, n in enumerate(mesh.normals)]
    out.append("   %d;" % nt)
    out += ["  " + f + (";" if i == nt - 1 else ",") for i, f in enumerate(faces)]
    out += ["  }", "  MeshTextureCoords {", "   %d;" % nv]
    out += ["   %s%s" % (vec(uv), ";" if i == nv - 1 else ",") for i, uv in enumerate(mesh.uvs)]
    out += ["  }", "  MeshMaterialList {", "   1;", "   1;", "   0;;",
            "   Material {", "    1.000000;1.000000;1.000000;1.000000;;", "    0.000000;",
            "    1.000000;1.000000;1.000000;;", "    0.000000;0.000000;0.000000;;", "   }",
            "  }", " }", "}", ""]
    with open(path, "w", newline="\n") as f:
        f.write("\n".join(out))


# The unit normals an md2 frame can name, by index: only the six axis directions
# are needed for a mesh whose faces are all axis-aligned. Keys are file axes
# (x, y, z) where the file's y is the engine's z and the file's z is up.
MD2_AXIS_NORMALS = {
    (1, 0, 0): 52, (-1, 0, 0): 143,
    (0, 1, 0): 32, (0, -1, 0): 104,
    (0, 0, 1): 5, (0, 0, -1): 84,
}


def write_md2(mesh, path, skin=256):
    """Quake II model, one frame. Positions are quantised to bytes; file axes are
    (x, z, y) of the engine's."""
    file_pos = [(p[0], p[2], p[1]) for p in mesh.positions]
    lo = [min(p[k] for p in file_pos) for k in range(3)]
    hi = [max(p[k] for p in file_pos) for k in range(3)]
    scale = [(hi[k] - lo[k]) / 250.0 or 1.0 for k in range(3)]
    verts = b""
    for p, n in zip(file_pos, mesh.normals):
        q = [int(round((p[k] - lo[k]) / scale[k])) for k in range(3)]
        axis = tuple(int(round(c)) for c in (n[0], n[2], n[1]))
        verts += struct.pack("<4B", q[0], q[1], q[2], MD2_AXIS_NORMALS[axis])
    st = b"".join(struct.pack("<2h", int(u * (skin - 1)), int(v * (skin - 1))) for u, v in mesh.uvs)
    # Each triangle uses the same index for its vertex and its texture coordinate.
    tris = b"".join(struct.pack("<6H", a, b, c, a, b, c) for a, b, c in mesh.triangles)
    frame = struct.pack("<3f3f16s", *scale, *lo, b"base") + verts
    header_size = 17 * 4
    off_st = header_size
    off_tris = off_st + len(st)
    off_frames = off_tris + len(tris)
    off_end = off_frames + len(frame)
    header = struct.pack("<4s16i", b"IDP2", 8, skin, skin, len(frame), 0, len(mesh.positions),
                         len(mesh.uvs), len(mesh.triangles), 0, 1,
                         off_st, off_st, off_tris, off_frames, off_end, off_end)
    with open(path, "wb") as f:
        f.write(header + st + tris + frame)


def write_ms3d(mesh, path):
    """MilkShape 3D (version 4), one group, no material, no joints. The format is
    right-handed with counter-clockwise front faces: z is negated and every
    triangle is written in reverse order."""
    out = struct.pack("<10si", b"MS3D000000", 4)
    out += struct.pack("<H", len(mesh.positions))
    for x, y, z in mesh.positions:
        out += struct.pack("<B3fbB", 0, x, y, -z, -1, 0)
    out += struct.pack("<H", len(mesh.triangles))
    for tri in mesh.triangles:
        order = tri[::-1]
        normals = []
        for i in order:
            nx, ny, nz = mesh.normals[i]
            normals += [nx, ny, -nz]
        s = [mesh.uvs[i][0] for i in order]
        t = [mesh.uvs[i][1] for i in order]
        out += struct.pack("<H3H9f3f3fBB", 0, *order, *normals, *s, *t, 1, 0)
    out += struct.pack("<H", 1)
    out += struct.pack("<B32sH", 0, b"torus", len(mesh.triangles))
    out += b"".join(struct.pack("<H", i) for i in range(len(mesh.triangles)))
    out += struct.pack("<b", -1)
    out += struct.pack("<H", 0)           # materials
    out += struct.pack("<ffi", 25.0, 0.0, 1)  # animation fps, current time, frames
    out += struct.pack("<H", 0)           # joints
    with open(path, "wb") as f:
        f.write(out)


def write_my3d(mesh, path):
    """MY3D (version 3), one mesh without material or texture channels. The
    format keeps the engine's axes; its reader turns each face round, so every
    triangle is written in reverse order. Each vertex carries a colour (four
    32-bit components) between its position and its normal."""
    out = struct.pack("<IH", 0x4D593344, 3)
    out += struct.pack("<H8i2i", 0x1000, 0, 0, 0, 255, 0, 0, 0, 255, 0, 1)  # scene header
    out += struct.pack("<HH", 0x2000, 0x3000)  # no materials, then the mesh list
    out += struct.pack("<H256sII", 0x3100, b"mesh", 0, 0)
    out += struct.pack("<Hi", 0x3101, len(mesh.positions))
    for p, n in zip(mesh.positions, mesh.normals):
        out += struct.pack("<3f4i3f", *p, 255, 255, 255, 255, *n)
    out += struct.pack("<Hi", 0x3102, len(mesh.triangles))
    out += b"".join(struct.pack("<3I", c, b, a) for a, b, c in mesh.triangles)
    out += struct.pack("<H", 0xFFFF)
    with open(path, "wb") as f:
        f.write(out)


# ---------------------------------------------------------------------------
# Images: lists of rows of (r, g, b, a), top row first


def clamp(v):
    return max(0, min(255, int(round(v))))


def mix(c0, c1, t):
    return tuple(c0[k] + (c1[k] - c0[k]) * t for k in range(3))


def checker(size=256, cells=8):
    light, dark = (236, 224, 196), (62, 84, 118)
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            c = light if ((x * cells // size) + (y * cells // size)) % 2 == 0 else dark
            row.append((*c, 255))
        rows.append(row)
    return rows


def brick_height(size=256, rows_of_bricks=8, bricks_per_row=4):
    """Height field of a brick wall (1 on bricks, 0 in the mortar) and each texel's brick id."""
    rng = random.Random(7)
    bh, bw, mortar = size // rows_of_bricks, size // bricks_per_row, 3
    shade = {}
    height, ids = [], []
    for y in range(size):
        hrow, irow = [], []
        r = y // bh
        offset = (bw // 2) * (r % 2)
        for x in range(size):
            xx = (x + offset) % size
            c = xx // bw
            inside_y = min(y % bh, bh - 1 - (y % bh))
            inside_x = min(xx % bw, bw - 1 - (xx % bw))
            edge = min(inside_x, inside_y)
            h = 0.0 if edge < mortar else min(1.0, (edge - mortar + 1) / 3.0)
            hrow.append(h)
            key = (r, c)
            if key not in shade:
                shade[key] = rng.uniform(-0.12, 0.12)
            irow.append(shade[key] if h > 0 else None)
        height.append(hrow)
        ids.append(irow)
    return height, ids


def bricks(size=256):
    height, ids = brick_height(size)
    rng = random.Random(11)
    base, mortar = (160, 72, 52), (196, 190, 178)
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            grain = rng.uniform(-10, 10)
            if ids[y][x] is None:
                c = tuple(v + grain * 0.5 for v in mortar)
            else:
                k = 1.0 + ids[y][x]
                c = tuple(v * k + grain for v in base)
            row.append((clamp(c[0]), clamp(c[1]), clamp(c[2]), 255))
        rows.append(row)
    return rows


def bricks_normal(size=256, strength=3.0):
    """Tangent-space normal map of the brick wall (x right, y up, z out of the wall)."""
    height, _ = brick_height(size)
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            dx = height[y][(x + 1) % size] - height[y][(x - 1) % size]
            dy = height[(y - 1) % size][x] - height[(y + 1) % size][x]
            n = normalize((-dx * strength, -dy * strength, 1.0))
            row.append((clamp((n[0] * 0.5 + 0.5) * 255), clamp((n[1] * 0.5 + 0.5) * 255),
                        clamp((n[2] * 0.5 + 0.5) * 255), 255))
        rows.append(row)
    return rows


def wood(size=128):
    light, dark = (208, 160, 104), (126, 78, 40)
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            wobble = 6.0 * math.sin(y * 2 * math.pi / size * 2) + 2.0 * math.sin(y * 0.37)
            t = 0.5 + 0.5 * math.sin((x + wobble) * 2 * math.pi / (size / 6))
            t = t ** 3
            fine = 0.06 * math.sin(x * 1.7 + y * 0.05)
            c = mix(light, dark, min(1.0, t + fine))
            row.append((clamp(c[0]), clamp(c[1]), clamp(c[2]), 255))
        rows.append(row)
    return rows


def tiles(size=128, cells=4):
    """Glazed tiles with a bevelled edge and grout lines."""
    colours = [(70, 130, 150), (230, 226, 214)]
    step = size // cells
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            tx, ty = x % step, y % step
            edge = min(tx, ty, step - 1 - tx, step - 1 - ty)
            c = colours[((x // step) + (y // step)) % 2]
            if edge < 2:
                c = (120, 116, 108)
            elif edge < 5:
                k = 0.75 + 0.05 * edge
                c = tuple(v * k for v in c)
            row.append((clamp(c[0]), clamp(c[1]), clamp(c[2]), 255))
        rows.append(row)
    return rows


def stone(size=128):
    """Smooth value noise in grey-green tones."""
    rng = random.Random(3)
    grid = 8
    lattice = [[rng.random() for _ in range(grid)] for _ in range(grid)]

    def noise(x, y):
        gx, gy = x * grid / size, y * grid / size
        x0, y0 = int(gx) % grid, int(gy) % grid
        x1, y1 = (x0 + 1) % grid, (y0 + 1) % grid
        fx, fy = gx - int(gx), gy - int(gy)
        fx, fy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
        top = lattice[y0][x0] * (1 - fx) + lattice[y0][x1] * fx
        bottom = lattice[y1][x0] * (1 - fx) + lattice[y1][x1] * fx
        return top * (1 - fy) + bottom * fy

    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            t = 0.65 * noise(x, y) + 0.35 * noise((x * 2) % size, (y * 2) % size)
            c = mix((72, 80, 70), (178, 184, 168), t)
            row.append((clamp(c[0]), clamp(c[1]), clamp(c[2]), 255))
        rows.append(row)
    return rows


def grid(size=128, cells=8):
    rows = []
    step = size // cells
    for y in range(size):
        row = []
        for x in range(size):
            on_line = x % step < 2 or y % step < 2
            c = (250, 200, 60) if on_line else (40, 44, 52)
            row.append((*c, 255))
        rows.append(row)
    return rows


def spots(size=128, cells=4):
    """Round spots on a clear background: colour plus an alpha mask."""
    step = size / cells
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            cx = (x % step) - step / 2 + 0.5
            cy = (y % step) - step / 2 + 0.5
            d = math.sqrt(cx * cx + cy * cy) / (step * 0.4)
            alpha = clamp(255 * max(0.0, min(1.0, (1.0 - d) * 6)))
            c = mix((250, 120, 40), (255, 220, 90), max(0.0, 1.0 - d))
            row.append((clamp(c[0]), clamp(c[1]), clamp(c[2]), alpha))
        rows.append(row)
    return rows


def sky(size=256):
    """A soft sky gradient with a bright band, for reflection maps."""
    rows = []
    for y in range(size):
        t = y / (size - 1)
        row = []
        for x in range(size):
            c = mix((70, 120, 200), (235, 240, 250), t ** 1.5)
            glow = 40 * math.exp(-((t - 0.55) ** 2) * 60)
            row.append((clamp(c[0] + glow), clamp(c[1] + glow), clamp(c[2] + glow * 0.5), 255))
        rows.append(row)
    return rows


# ---------------------------------------------------------------------------
# Image writers


def write_tga(rows, path, alpha=False):
    """Uncompressed true-colour TGA, top-left origin."""
    h, w = len(rows), len(rows[0])
    bits = 32 if alpha else 24
    descriptor = 0x20 | (8 if alpha else 0)
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, w, h, bits, descriptor)
    pixels = bytearray()
    for row in rows:
        for r, g, b, a in row:
            pixels += bytes((b, g, r, a) if alpha else (b, g, r))
    with open(path, "wb") as f:
        f.write(header + pixels)


def pcx_rle(data):
    out, i = bytearray(), 0
    while i < len(data):
        v, n = data[i], 1
        while i + n < len(data) and data[i + n] == v and n < 63:
            n += 1
        if n > 1 or v >= 0xC0:
            out += bytes((0xC0 | n, v))
        else:
            out.append(v)
        i += n
    return out


def write_pcx(rows, path):
    """24-bit PCX: three 8-bit planes per scan line, run-length encoded."""
    h, w = len(rows), len(rows[0])
    bpl = w + (w % 2)
    header = struct.pack("<BBBBHHHHHH48sBBHHHH54s", 10, 5, 1, 8, 0, 0, w - 1, h - 1, 72, 72,
                         b"\0" * 48, 0, 3, bpl, 1, 0, 0, b"\0" * 54)
    body = bytearray()
    for row in rows:
        for k in range(3):
            plane = bytes(p[k] for p in row) + b"\0" * (bpl - w)
            body += pcx_rle(plane)
    with open(path, "wb") as f:
        f.write(header + body)


def packbits(data):
    out, i = bytearray(), 0
    while i < len(data):
        n = 1
        while i + n < len(data) and data[i + n] == data[i] and n < 128:
            n += 1
        if n >= 3:
            out += bytes((257 - n, data[i]))
            i += n
            continue
        start = i
        while i < len(data) and i - start < 128:
            if i + 2 < len(data) and data[i] == data[i + 1] == data[i + 2]:
                break
            i += 1
        out.append(i - start - 1)
        out += data[start:i]
    return out


def write_psd(rows, path):
    """Photoshop file: RGB plus alpha, 8 bits, PackBits-compressed image data."""
    h, w = len(rows), len(rows[0])
    header = struct.pack(">4sH6sHIIHH", b"8BPS", 1, b"\0" * 6, 4, h, w, 8, 3)
    sections = struct.pack(">III", 0, 0, 0)  # colour mode data, resources, layers
    counts, data = bytearray(), bytearray()
    for k in range(4):
        for row in rows:
            packed = packbits(bytes(p[k] for p in row))
            counts += struct.pack(">H", len(packed))
            data += packed
    with open(path, "wb") as f:
        f.write(header + sections + struct.pack(">H", 1) + counts + data)


def write_jpg(rows, path):
    with tempfile.TemporaryDirectory() as tmp:
        png = os.path.join(tmp, "source.png")
        write_png(rows, png)
        subprocess.run(["convert", png, "-strip", "-quality", "90", path], check=True)


# ---------------------------------------------------------------------------


def main():
    media = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "media")
    meshes = os.path.join(media, "meshes")
    textures = os.path.join(media, "textures")
    for folder in (meshes, textures, os.path.join(media, "materials"),
                   os.path.join(media, "particles")):
        os.makedirs(folder, exist_ok=True)
    open(os.path.join(media, "particles", ".keep"), "w").close()

    write_x(make_sphere(), os.path.join(meshes, "sphere.x"), "Sphere")
    write_x(make_cube(), os.path.join(meshes, "cube.x"), "Cube")
    write_x(make_plane(), os.path.join(meshes, "plane.x"), "Plane")
    write_x(make_cylinder(), os.path.join(meshes, "cylinder.x"), "Cylinder")
    write_md2(make_pedestal(), os.path.join(meshes, "pedestal.md2"))
    write_ms3d(make_torus(), os.path.join(meshes, "torus.ms3d"))

    write_png(checker(), os.path.join(textures, "checker.png"))
    write_jpg(bricks(), os.path.join(textures, "bricks.jpg"))
    write_png(bricks_normal(), os.path.join(textures, "bricks_normal.png"))
    write_tga(wood(), os.path.join(textures, "wood.tga"))
    write_bmp(tiles(), os.path.join(textures, "tiles.bmp"))
    write_pcx(stone(), os.path.join(textures, "stone.pcx"))
    write_psd(grid(), os.path.join(textures, "grid.psd"))
    write_tga(spots(), os.path.join(textures, "spots.tga"), alpha=True)
    write_jpg(sky(), os.path.join(textures, "sky.jpg"))
    if shutil.which("identify"):
        for name in sorted(os.listdir(textures)):
            subprocess.run(["identify", os.path.join(textures, name)], check=False)


if __name__ == "__main__":
    main()
