#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets from the sample media.

make-seeds.py MEDIA_DIR OUT_DIR

OUT_DIR/xml      settings files and material files (both are XML)
OUT_DIR/mat      material files
OUT_DIR/texture  each sample texture, led by the byte that picks its extension
OUT_DIR/mesh     each sample mesh, likewise
The extension lists are those of TextureLoadFuzz.cpp and MeshLoadFuzz.cpp.
"""
import pathlib
import shutil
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


if __name__ == "__main__":
    main()
