#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets from the sample media.

make-seeds.py MEDIA_DIR OUT_DIR

OUT_DIR/xml      settings files and material files (both are XML)
OUT_DIR/mat      material files
OUT_DIR/texture  each sample texture, led by the byte that picks its extension
OUT_DIR/mesh     each sample mesh, likewise
OUT_DIR/reply    loader replies as LoaderReplyFuzz.cpp takes them: progress
                 notes, then an image or a mesh reply
The extension lists are those of TextureLoadFuzz.cpp and MeshLoadFuzz.cpp.
"""
import pathlib
import shutil
import struct
import sys

TEXTURE_EXTENSIONS = ["bmp", "png", "jpg", "tga", "pcx", "psd"]
MESH_EXTENSIONS = ["md2", "x", "ms3d", "my3d"]

# A settings file as the editor writes one, with every setting, and a few
# texts that need escaping.
SETTINGS = """<?xml version="1.0" encoding="UTF-8"?>
<settings>
<common>
<path>/home/user/media/</path>
<materials_path>materials/</materials_path>
<particles_path>particles/</particles_path>
<renderer>OpenGL</renderer>
<view_toolbar>1</view_toolbar>
<background_color>180,180,180</background_color>
<ambient_light>100,100,100</ambient_light>
<invert_mouse>0</invert_mouse>
<zoom>5</zoom>
</common>
<ravivadiZo>
<mesh>meshes/sphere.x</mesh>
</ravivadiZo>
<particleEd>
<mesh>a &amp; b &lt;c&gt; &#233;t&#xe9;</mesh>
</particleEd>
</settings>
"""


def write(folder, name, data):
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data)


def led(files, extensions, folder):
    for f in files:
        ext = f.suffix[1:].lower()
        if ext in extensions:
            write(folder, f.name, bytes([extensions.index(ext)]) + f.read_bytes())


# The wire format of nightquill/src/LoaderProtocol.h.
REPLY_MAGIC, PROGRESS_MAGIC = 0x4E51524C, 0x4E515250


def header(magic, status, flags, size):
    return struct.pack("<IIIIQ", magic, status, flags, 0, size)


def replies():
    """A few sound replies, led by the two bytes the target reads first."""
    image = struct.pack("<II", 2, 2) + struct.pack("<4I", *[0xFF102030] * 4)
    vertex = struct.pack("<3f3fI2f", 0, 0, 0, 0, 0, -1, 0xFFFFFFFF, 0, 0)
    mesh = struct.pack("<III", 1, 3, 3) + vertex * 3 + struct.pack("<3I", 0, 1, 2)
    notes = header(PROGRESS_MAGIC, 0, 0, 0) + header(PROGRESS_MAGIC, 0, 0, 4096)
    yield "image", bytes([64, 1]) + notes + header(REPLY_MAGIC, 0, 0, len(image)) + image
    yield "image-pieces", bytes([3, 1]) + notes + header(REPLY_MAGIC, 0, 1, len(image)) + image
    yield "mesh", bytes([64, 0]) + notes + header(REPLY_MAGIC, 0, 0, len(mesh)) + mesh
    yield "refused", bytes([7, 0]) + notes + header(REPLY_MAGIC, 1, 0, 0)


def main():
    media, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    shutil.rmtree(out, ignore_errors=True)
    materials = sorted((media / "materials").glob("*.mat"))
    for f in materials:
        write(out / "mat", f.name, f.read_bytes())
        write(out / "xml", f.name, f.read_bytes())
    write(out / "xml", "first-run-settings.xml", (media / "first-run-settings.xml").read_bytes())
    write(out / "xml", "settings.xml", SETTINGS.encode())
    led(sorted((media / "textures").iterdir()), TEXTURE_EXTENSIONS, out / "texture")
    led(sorted((media / "meshes").iterdir()), MESH_EXTENSIONS, out / "mesh")
    for name, data in replies():
        write(out / "reply", name, data)


if __name__ == "__main__":
    main()
