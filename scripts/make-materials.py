#!/usr/bin/env python3
"""Writes the example materials of media/materials through the built engine library.

The engine owns the .mat format, so the files are made by its own nqMaterialSave,
with media/ as the working folder (texture names are stored relative to it).
Build first, then:  python3 scripts/make-materials.py [engine-library] [media-folder]
(defaults: build/dist/rovezezevo.zoz and the media folder beside this script).
"""

import ctypes
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

WHITE = (255, 255, 255, 255)  # alpha, red, green, blue
BLACK = (255, 0, 0, 0)


def material(name, file, mtype, textures=("", ""), flags=0, ambient=WHITE, diffuse=WHITE,
             emissive=BLACK, specular=WHITE, shininess=0.0, param=0.0):
    """One example: textures is (layer 0, layer 1); the colours are (alpha, red,
    green, blue); what is not given has the value of a new material."""
    return (name, file, mtype, flags, textures, ambient, diffuse, emissive, specular,
            shininess, param)


BRICKS = ("textures/bricks.jpg", "textures/bricks_normal.png")
GREY_SHINE = (255, 90, 90, 90)
GREY = (255, 140, 140, 140)

MATERIALS = [
    material("Checker", "checker.mat", 1, ("textures/checker.png", "")),
    material("Brick wall", "brick_wall.mat", 11, BRICKS, specular=GREY_SHINE, shininess=20.0),
    material("Brick relief", "brick_relief.mat", 12, BRICKS, specular=GREY_SHINE, shininess=20.0,
             param=0.035),
    material("Polished wood", "polished_wood.mat", 1, ("textures/wood.tga", ""), shininess=40.0),
    material("Glazed tiles", "glazed_tiles.mat", 2, ("textures/tiles.bmp", ""), ambient=GREY,
             diffuse=GREY, shininess=60.0),
    material("Chrome stone", "chrome_stone.mat", 9, ("textures/stone.pcx", "textures/sky.jpg")),
    material("Spots", "spots.mat", 7, ("textures/spots.tga", ""), flags=8),
    material("Wire grid", "wire_grid.mat", 1, ("textures/grid.psd", ""), flags=17),
    material("Ember glow", "ember_glow.mat", 5, ambient=(255, 60, 20, 0),
             diffuse=(255, 255, 120, 40), emissive=(255, 200, 70, 10), specular=BLACK),
]


def main():
    engine = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        HERE, "..", "build", "dist", "rovezezevo.zoz")
    media = sys.argv[2] if len(sys.argv) > 2 else os.path.join(HERE, "..", "media")
    media = os.path.abspath(media) + "/"
    lib = ctypes.CDLL(os.path.abspath(engine))

    def op(name, size, restype, *argtypes):
        f = lib["_%s@%d" % (name, size)]
        f.restype, f.argtypes = restype, list(argtypes)
        return f

    i32, f32, text = ctypes.c_int32, ctypes.c_float, ctypes.c_char_p
    lib_init = op("nqLibInit", 0, i32)
    lib_finish = op("nqLibFinish", 0, i32)
    get_color = op("nqGetColor", 16, i32, i32, i32, i32, i32)
    texture_load = op("nqTextureLoad", 8, i32, text, i32)
    create = op("nqMaterialCreate", 4, i32, text)
    save = op("nqMaterialSave", 12, i32, i32, text, text)
    free = op("nqMaterialFree", 4, i32, i32)
    set_int = {n: op(n, 8, i32, i32, i32) for n in ("nqMaterialSetType", "nqMaterialSetFlags",
                                                    "nqMaterialSetAmbient", "nqMaterialSetDiffuse",
                                                    "nqMaterialSetEmissive",
                                                    "nqMaterialSetSpecular")}
    set_float = {n: op(n, 8, i32, i32, f32) for n in ("nqMaterialSetShininess",
                                                      "nqMaterialSetParam")}
    set_texture = op("nqMaterialSetTexture", 12, i32, i32, i32, i32)

    if not lib_init():
        sys.exit("make-materials: the engine did not start")
    folder = os.path.join(media, "materials")
    os.makedirs(folder, exist_ok=True)
    for (name, file, mtype, flags, textures, ambient, diffuse, emissive, specular,
         shininess, param) in MATERIALS:
        material = create(name.encode())
        set_int["nqMaterialSetType"](material, mtype)
        set_int["nqMaterialSetFlags"](material, flags)
        for layer, texture in enumerate(textures):
            handle = texture_load((media + texture).encode(), 1) if texture else 0
            if texture and not handle:
                sys.exit("make-materials: cannot load " + texture)
            set_texture(material, handle, layer)
        set_int["nqMaterialSetAmbient"](material, get_color(*ambient))
        set_int["nqMaterialSetDiffuse"](material, get_color(*diffuse))
        set_int["nqMaterialSetEmissive"](material, get_color(*emissive))
        set_int["nqMaterialSetSpecular"](material, get_color(*specular))
        set_float["nqMaterialSetShininess"](material, shininess)
        set_float["nqMaterialSetParam"](material, param)
        path = os.path.join(folder, file)
        if not save(material, path.encode(), media.encode()):
            sys.exit("make-materials: cannot write " + path)
        free(material)
        print(path)
    lib_finish()


if __name__ == "__main__":
    main()
