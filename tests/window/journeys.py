"""What a user meets in the editor's real window, one journey per test.

    python3 journeys.py JOURNEY              runs one journey (CTest runs each)
    python3 journeys.py --list               names the journeys
    python3 journeys.py --screenshot FILE    writes a picture of the window (PNG)
                                             with a shipped material open
    python3 journeys.py --sheet FILE         writes a labelled grid (PNG) of every
                                             shipped material in both renderers

Environment: NQ_DIST_DIR (the bundle), NQ_WM_CLOSE (the close-box helper) and
NQ_FAILURE_DIR (where a failing journey leaves its screenshot).
"""

import math
import os
import shutil
import subprocess
import sys
import tempfile
import time
import traceback

sys.dont_write_bytecode = True  # keep the source folder clean
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import imagefile  # noqa: E402
from harness import (APP_TITLE, BACKGROUND, WM_CLOSE, XDND_DROP, Editor, Image, Rect,  # noqa: E402
                     geometry, holds_throughout, near, run, wait_until)

UNTITLED = f"{APP_TITLE} - <untitled>"
CUBE_SETTINGS = """<?xml version="1.0" encoding="UTF-8"?>
<settings><common></common>
<ravivadiZo><mesh>meshes/cube.x</mesh></ravivadiZo></settings>"""

JOURNEYS = {}


def journey(**options):
    """Registers a journey; options are those of Editor, plus start=False for a
    journey that must not wait for the window."""
    def register(body):
        JOURNEYS[body.__name__] = (body, options)
        return body
    return register


def check(condition, message):
    if not condition:
        raise AssertionError(message)


# -- steps shared by the journeys ---------------------------------------------

def fill_ratio(image):
    """How much of its bounding box the shape in the preview covers: about 0.79
    for a sphere, 1 for a cube seen face on."""
    count, box = image.silhouette()
    check(box is not None, "the preview shows nothing but its background")
    return count / (box.width * box.height)


def choose_summary_line(ed, index):
    """Clicks one line of the material's summary list (0 the name ... 10 Param)."""
    client = ed.client()
    column = Rect(client.x + client.width - 246, client.y, 244, client.height)
    # The caption "Material Settings:" comes first, then the eleven lines.
    bands = ed.text_bands(column, "y", 12, "the caption and the eleven summary lines")
    top, bottom = bands[1 + index]
    ed.click(column.x + 40, column.y + (top + bottom) // 2)


def pick_colour(ed, html):
    dialog = ed.dialog("Select Color")
    ed.key("alt+h", "ctrl+a", window=dialog)  # the colour dialog's HTML field
    ed.type(html, dialog)
    ed.key("Return", window=dialog)
    ed.wait_closed(dialog)


def answer_file_requester(ed, title, name):
    requester = ed.dialog(title)
    ed.type(name, requester)
    ed.key("Return", window=requester)
    ed.wait_closed(requester)


def end_with_no(ed):
    ed.quit("no")
    status = ed.wait_exit()
    check(status == 0, f"exit status {status} after answering No")


def wait_moved(ed, before):
    def moved():
        now = ed.preview()
        return now if now.y != before.y else None

    return wait_until(moved, "the preview to move")


# -- the journeys -------------------------------------------------------------

@journey()
def first_start(ed):
    check(ed.title() == UNTITLED, f"title {ed.title()!r}")
    preview = ed.preview()
    cx, cy = preview.width // 2, preview.height // 2

    def drawn():
        shot = ed.shot(preview)
        return shot if not near(shot.pixel(cx, cy), BACKGROUND) else None

    shot = wait_until(drawn, "the sample sphere in the middle of the preview")
    check(near(shot.pixel(3, 3), BACKGROUND), f"corner pixel {shot.pixel(3, 3)}")
    check(0.7 < fill_ratio(ed.wait_steady(preview)) < 0.85, "the sample mesh is not round")
    status = ed.status_bar()
    status.width //= 2  # the text, away from the size grip
    check(ed.shot(status).ink_bands("x"), "the status bar shows no text")
    end_with_no(ed)


@journey()
def save_new_open(ed):
    preview = ed.preview()
    white = ed.wait_steady(preview)

    # An edit through the diffuse colour line shows at once.
    choose_summary_line(ed, 6)
    pick_colour(ed, "#c02020")
    ed.wait_change(preview, white, "the preview to show the new diffuse colour")
    red = ed.wait_steady(preview)
    r, g, b = red.pixel(preview.width // 2, preview.height // 2)
    check(r > g + 40 and r > b + 40, f"centre pixel {(r, g, b)} is not red")

    # Ctrl+S on an untitled material asks for a name; ".mat" is added.
    saved = os.path.join(ed.media, "materials", "stone.mat")
    if os.path.exists(saved):
        os.remove(saved)  # left in the bundle by an earlier session
    ed.key("ctrl+s")
    answer_file_requester(ed, "Save material", "stone")
    ed.wait_title(f"{APP_TITLE} - {saved}")
    # The title is set before the file is written: wait for the file.
    wait_until(lambda: os.path.isfile(saved), f"{saved} to be written", timeout=10)

    # New: untitled again, and the new material's look again.
    ed.key("ctrl+n")
    ed.wait_title(UNTITLED)
    ed.wait_change(preview, red, "the preview to show the new material")
    check(ed.wait_steady(preview).differing(white) < 100, "New does not show a new material")

    # Open the saved file: its path in the title, its colour in the preview.
    ed.key("ctrl+o")
    answer_file_requester(ed, "Open material", "stone.mat")
    ed.wait_title(f"{APP_TITLE} - {saved}")
    ed.wait_change(preview, white, "the preview to show the opened material")
    check(ed.wait_steady(preview).differing(red) < 100, "the opened material looks different")
    end_with_no(ed)


@journey()
def options_mesh(ed):
    preview = ed.preview()
    sphere = ed.wait_steady(preview)
    ed.menu(1, 0, 5)  # Edit > Options...
    options = ed.dialog("Options:")
    frame = geometry(options)

    # The third tab, "RavivadiZo", holds the preview mesh.
    tabs = ed.text_bands(Rect(frame.x, frame.y, frame.width, 26), "x", 3, "three tabs", gap=6)
    ed.click(frame.x + (tabs[2][0] + tabs[2][1]) // 2, frame.y + 13)
    # Its "..." button stands at the right end of the mesh field, the page's
    # second line of text below the "Mesh:" caption.
    page = Rect(frame.x, frame.y + 28, 200, frame.height - 60)
    lines = ed.text_bands(page, "y", 2, "the mesh page's caption and field")
    ed.click(frame.x + frame.width - 17, page.y + (lines[1][0] + lines[1][1]) // 2)
    answer_file_requester(ed, "Mesh file", "meshes/cube.x")
    ok = (frame.x + frame.width - 78 + 37, frame.y + frame.height - 23 + 10)
    ed.click(*ok)
    try:
        ed.wait_closed(options, timeout=5)
    except AssertionError:
        # Under a busy test display, a click that follows the requester's
        # closing at once can come before the dialog takes input again.
        ed.click(*ok)
        ed.wait_closed(options)

    ed.wait_change(preview, sphere, "the preview to show the cube")
    cube = ed.wait_steady(preview)
    check(fill_ratio(cube) > 0.95, "the new mesh has no straight edges: not the cube")

    # Cancel at the quit question keeps the editor running: the wheel still zooms.
    ed.wait_closed(ed.quit("cancel"))
    check(ed.window in ed.windows(), "the window is gone after Cancel")
    for _ in range(2):
        ed.click(preview.x + 5, preview.y + 5, button=4)  # away from the user
    ed.wait_change(preview, cube, "the wheel to bring the cube closer")
    check(ed.wait_steady(preview).silhouette()[0] > cube.silhouette()[0], "the cube did not grow")

    end_with_no(ed)
    settings = ed.settings()
    check("<mesh>meshes/cube.x</mesh>" in settings, f"mesh not saved:\n{settings}")
    check("<zoom>3</zoom>" in settings, f"zoom not saved:\n{settings}")


@journey(settings=CUBE_SETTINGS)
def orbit_and_zoom(ed):
    preview = ed.preview()
    cx, cy = preview.centre
    still = ed.wait_steady(preview)
    check(fill_ratio(still) > 0.95, "the cube named in settings.xml is not shown face on")

    # A right click switches orbiting on; then moving the mouse turns the view.
    ed.click(cx, cy, button=3)
    turned = ed.wait_steady(preview)
    for _ in range(5):
        ed.move_by(8, 0)
    ed.wait_change(preview, turned, "mouse movement to turn the preview")
    ed.click(cx, cy, button=3)  # orbiting off
    stopped = ed.wait_steady(preview)

    # Two notches towards the user take the camera farther away.
    for _ in range(2):
        ed.click(cx, cy, button=5)
    ed.wait_change(preview, stopped, "the wheel to zoom")
    farther = ed.wait_steady(preview)
    check(farther.silhouette()[0] < stopped.silhouette()[0], "the cube did not shrink")
    end_with_no(ed)
    check("<zoom>7</zoom>" in ed.settings(), f"zoom not saved:\n{ed.settings()}")


@journey()
def hide_toolbar(ed):
    client = ed.client()
    before = ed.preview()
    ed.menu(2, 0, 1)  # View > Toolbar
    after = wait_moved(ed, before)
    check(after.y < before.y - 10, f"the preview did not move up: {before} -> {after}")
    check(after.y - client.y < 6, f"the preview does not start at the top: {after}")
    # What the user sees: the preview's background where the toolbar was.
    column = Rect(after.x + 5, after.y + 1, 1, before.y - after.y)
    wait_until(lambda: all(near(p, BACKGROUND) for p in ed.shot(column).pixels()),
               "the preview to be drawn where the toolbar was")
    end_with_no(ed)
    check("<view_toolbar>false</view_toolbar>" in ed.settings(), "toolbar setting not saved")


@journey(start=False, without_engine=True)
def missing_engine(ed):
    settings = ed.settings()
    shown = []

    def ended():
        shown.extend(ed.visible_windows())
        return ed.process.poll() is not None

    wait_until(ended, "the editor to end")
    check(ed.process.returncode == 255, f"exit status {ed.process.returncode}, not 255 (-1)")
    err = ed.stderr()
    check(err.rstrip("\n") == "Attempt to call uninitialized function pointer", f"stderr {err!r}")
    check(not shown, "a window was shown")
    check(ed.settings() == settings, "settings.xml was changed")


def loader_not_there(ed):
    # Without its loader the engine reads no mesh: the preview stays empty and
    # the status bar says why, a line far longer than "Ready".
    def told():
        status = ed.status_bar()
        status.width = status.width * 3 // 4  # away from the size grip
        bands = ed.shot(status).ink_bands("x", gap=12)
        return bands and bands[-1][1] - bands[0][0] > 300
    wait_until(told, "the status bar to tell that the loader is missing", timeout=10)
    count, _ = ed.shot(ed.preview()).silhouette()
    check(count == 0, "the preview shows a mesh without the loader")
    end_with_no(ed)


@journey(loader="missing")
def missing_loader(ed):
    loader_not_there(ed)


@journey(loader="broken")
def broken_loader(ed):
    loader_not_there(ed)


# -- unreadable settings, texture names (hardening) -----------------------------

TYPO_SETTINGS = """<?xml version="1.0" encoding="UTF-8"?>
<settings><common><zoom>9</zom></common></settings>"""


@journey(settings=TYPO_SETTINGS)
def unreadable_settings_kept_aside(ed):
    # The status bar tells at start: a line far longer than "Ready".
    status = ed.status_bar()
    status.width = status.width * 3 // 4  # away from the size grip
    bands = ed.shot(status).ink_bands("x", gap=12)
    check(bands and bands[-1][1] - bands[0][0] > 250,
          f"the status bar does not tell about the settings file: ink {bands}")
    bad = ed.settings_path + ".bad"
    check(os.path.isfile(bad), "settings.xml.bad was not kept")
    with open(bad, encoding="utf-8") as f:
        check(f.read() == TYPO_SETTINGS, "settings.xml.bad is not the file as it was")
    end_with_no(ed)
    written = ed.settings()
    check("<zoom>5</zoom>" in written, "the new settings.xml does not hold the defaults")
    with open(bad, encoding="utf-8") as f:
        check(f.read() == TYPO_SETTINGS, "settings.xml.bad was changed at exit")


@journey(settings_loop=True)
def settings_that_cannot_be_reached_are_told(ed):
    """A settings.xml that is a loop of links is told at start, in the status
    bar, and again at exit, when the settings cannot be saved."""
    status = ed.status_bar()
    status.width = status.width * 3 // 4  # away from the size grip
    bands = ed.shot(status).ink_bands("x", gap=12)
    check(bands and bands[-1][1] - bands[0][0] > 250,
          f"the status bar does not tell about the settings file: ink {bands}")
    ed.wait_closed(ed.quit("no"))
    notice = ed.dialog(APP_TITLE)
    ed.key("Return", window=notice)
    status = ed.wait_exit()
    check(status == 0, f"exit status {status} after the notice")
    check(os.path.islink(ed.settings_path), "the link in settings.xml's place was replaced")


# -- keys, dialogs and the first orbit step ------------------------------------

def status_extent(ed):
    """Where the status bar's text ends (its left half, away from the size grip)."""
    status = ed.status_bar()
    status.width //= 2
    bands = ed.shot(status).ink_bands("x")
    return bands[-1][1] if bands else 0


@journey()
def held_hot_key(ed):
    # Held down, Ctrl+I repeats on the X server; Invert Mouse must run once.
    ready = status_extent(ed)
    ed.focus()
    run("xdotool", "keydown", "ctrl+i")
    try:
        inverted = wait_until(lambda: (lambda e: e if e != ready else None)(status_extent(ed)),
                              "the status text of Invert Mouse")
        seen = set()
        end = time.monotonic() + 2.0  # well past the repeat delay
        while time.monotonic() < end:
            seen.add(status_extent(ed))
    finally:
        run("xdotool", "keyup", "ctrl+i")
    check(seen == {inverted}, f"the status text changed while the key was held: {sorted(seen)}")
    end_with_no(ed)
    check("<invert_mouse>true</invert_mouse>" in ed.settings(),
          f"Invert Mouse did not run exactly once:\n{ed.settings()}")


@journey()
def dialog_keys(ed):
    # Enter presses Ok: Down picks the second type, Enter keeps it.
    choose_summary_line(ed, 1)
    dialog = ed.dialog("Material Type:")
    ed.key("Down", "Return", window=dialog)
    ed.wait_closed(dialog)

    # Escape closes a dialog as its close box does: the toggled flag is dropped.
    choose_summary_line(ed, 2)
    dialog = ed.dialog("Material Flags:")
    ed.key("space", "Escape", window=dialog)
    ed.wait_closed(dialog)
    ed.menu(1, 0, 5)  # Edit > Options...
    dialog = ed.dialog("Options:")
    ed.key("Escape", window=dialog)
    ed.wait_closed(dialog)

    # The text dialog starts with its whole text selected: "7" replaces
    # 0.00000000. Escape cancels it.
    choose_summary_line(ed, 9)
    dialog = ed.dialog(APP_TITLE)
    ed.type("7", dialog)
    ed.key("Return", window=dialog)
    ed.wait_closed(dialog)
    choose_summary_line(ed, 0)
    dialog = ed.dialog(APP_TITLE)
    ed.type("renamed", dialog)
    ed.key("Escape", window=dialog)
    ed.wait_closed(dialog)

    saved = os.path.join(ed.media, "materials", "keys.mat")
    ed.key("ctrl+s")
    answer_file_requester(ed, "Save material", "keys")
    text = ed.saved_text(saved)
    for part in ("<type>2</type>", "<flags>0</flags>", "<shininess>7</shininess>"):
        check(part in text, f"{part} not in the saved material:\n{text}")
    check("renamed" not in text, f"Escape did not cancel the name:\n{text}")
    end_with_no(ed)


def pointer():
    out = run("xdotool", "getmouselocation")
    values = dict(field.split(":") for field in out.split())
    return int(values["x"]), int(values["y"])


@journey(settings=CUBE_SETTINGS)
def first_orbit_step(ed):
    # Switching orbiting on away from the centre turns nothing: the pointer
    # is only pulled to the centre. Twice, since the first time and later
    # times measured from different places.
    preview = ed.preview()
    still = ed.wait_steady(preview)
    cx, cy = preview.centre
    corners = ((preview.x + preview.width - 20, preview.y + 20),
               (preview.x + 20, preview.y + preview.height - 20))
    for x, y in corners:
        ed.click(x, y, button=3)  # orbiting on
        wait_until(lambda: all(abs(a - b) <= 1 for a, b in zip(pointer(), (cx, cy))),
                   "the pointer to be pulled to the preview's centre")
        now = ed.wait_steady(preview)
        check(now.differing(still) < 50, f"switching orbiting on at {(x, y)} turned the view")
        ed.click(cx, cy, button=3)  # orbiting off


# -- damaged files ------------------------------------------------------------

def huge_bmp():
    """70 bytes of BMP that claim 100000 x 100000 pixels: the BMP decoder
    writes past its buffer."""
    import struct
    header = struct.pack("<2sIIIIiiHHIIiiII", b"BM", 70, 0, 54, 40, 100000, 100000, 1, 24,
                         0, 0, 2835, 2835, 0, 0)
    return header + b"\x11" * 16


@journey()
def damaged_texture(ed):
    textures = os.path.join(ed.media, "textures")
    with open(os.path.join(textures, "huge.bmp"), "wb") as f:
        f.write(huge_bmp())
    with open(os.path.join(textures, "bricks.jpg"), "rb") as f:
        cut = f.read(366)  # the JPEG decoder spins on it for ever
    with open(os.path.join(textures, "cut.jpg"), "wb") as f:
        f.write(cut)
    material = os.path.join(ed.media, "materials", "damaged.mat")
    with open(material, "w", encoding="utf-8") as f:
        f.write("""<?xml version="1.0" encoding="UTF-8"?>
<material version="1">
  <name>Damaged</name>
  <type>1</type>
  <flags>0</flags>
  <texture layer="0">textures/huge.bmp</texture>
  <texture layer="1">textures/cut.jpg</texture>
  <ambient a="255" r="255" g="255" b="255"/>
  <diffuse a="255" r="220" g="30" b="30"/>
  <emissive a="255" r="0" g="0" b="0"/>
  <specular a="255" r="0" g="0" b="0"/>
  <shininess>0</shininess>
  <param>0</param>
</material>
""")
    preview = ed.preview()
    white = ed.wait_steady(preview)
    ed.key("ctrl+o")
    answer_file_requester(ed, "Open material", "damaged.mat")
    ed.wait_title(f"{APP_TITLE} - {material}")
    # The material shows, red and without its textures, and the editor goes on.
    ed.wait_change(preview, white, "the preview to show the opened material")
    shot = ed.wait_steady(preview)
    r, g, b = shot.pixel(preview.width // 2, preview.height // 2)
    check(r > g + 40 and r > b + 40, f"centre pixel {(r, g, b)} is not red")
    check(ed.process.poll() is None, "the editor ended")


# -- the preview's picture after dialogs --------------------------------------

def check_whole_preview(image):
    """The preview shows the sphere in its middle and background everywhere
    else: no part of another window, no old picture in a corner."""
    w, h = image.width, image.height
    for x, y in ((2, 2), (w - 3, 2), (2, h - 3), (w - 3, h - 3), (w // 2, 2), (w // 2, h - 3),
                 (2, h // 2), (w - 3, h // 2)):
        check(near(image.pixel(x, y), BACKGROUND), f"pixel {(x, y)} of the {w} x {h} preview "
              f"is {image.pixel(x, y)}, not the background")
    count, box = image.silhouette()
    check(box is not None, "the preview shows nothing but its background")
    cx, cy = box.x + box.width // 2, box.y + box.height // 2
    check(abs(cx - w // 2) <= 3 and abs(cy - h // 2) <= 3,
          f"the mesh is centred at {(cx, cy)}, not in the middle of the {w} x {h} preview")
    check(0.7 < count / (box.width * box.height) < 0.85, "the sample mesh is not round")


@journey()
def resize_during_dialog(ed):
    before = ed.preview()
    ed.wait_steady(before)
    choose_summary_line(ed, 1)  # Type
    dialog = ed.dialog("Material Type:")
    run("xdotool", "windowsize", str(ed.window), "900", "700")
    wait_until(lambda: ed.preview().width > before.width + 100, "the preview panel to grow")
    run(WM_CLOSE, str(dialog))
    ed.wait_closed(dialog)
    check_whole_preview(ed.wait_steady(ed.preview()))
    end_with_no(ed)


# -- files dropped on the window (XDND, as from a file manager) ----------------

def summary_line(ed, index):
    """The screen rectangle of one line of the summary list (0 the name ... 10 Param)."""
    client = ed.client()
    column = Rect(client.x + client.width - 246, client.y, 244, client.height)
    bands = ed.text_bands(column, "y", 12, "the caption and the eleven summary lines")
    top, bottom = bands[1 + index]
    return Rect(column.x, column.y + top, column.width, bottom - top + 1)


def text_end(ed, rect):
    """Where the text in rect ends, from its left edge."""
    words = ed.shot(rect).ink_bands("x", gap=6)
    return words[-1][1] if words else 0


def status_text(ed):
    status = ed.status_bar()
    status.width //= 2  # the text, away from the size grip
    return status


def wait_status_change(ed, before):
    return ed.wait_change(status_text(ed), before, "the status text to change", pixels=10)


@journey()
def drop_material_anywhere_and_refusals(ed):
    preview, status = ed.preview(), status_text(ed)
    sphere = ed.wait_steady(preview)
    ready = ed.shot(status)

    # A material dropped on the summary list opens as Open opens it.
    checker = os.path.join(ed.media, "materials", "checker.mat")
    client = ed.client()
    ed.drop(client.x + client.width - 120, client.y + client.height // 2, checker)
    ed.wait_title(f"{APP_TITLE} - {checker}")
    ed.wait_change(preview, sphere, "the preview to show the checker material")
    loaded = wait_status_change(ed, ready)
    opened = ed.wait_steady(preview)

    # A file of another kind is refused with a reason; nothing else changes.
    notes = os.path.join(ed.media, "notes.txt")
    with open(notes, "w") as f:
        f.write("not a texture\n")
    ed.drop(*preview.centre, notes)
    refused = wait_status_change(ed, loaded)
    # A mesh belongs on the preview, not on the list.
    ed.drop(client.x + client.width - 120, client.y + client.height // 2,
            os.path.join(ed.media, "meshes", "cube.x"))
    wait_status_change(ed, refused)
    check(ed.title() == f"{APP_TITLE} - {checker}", f"title {ed.title()!r}")
    check(ed.wait_steady(preview).differing(opened) < 50, "a refused drop changed the preview")
    end_with_no(ed)
    check("<mesh>meshes/sphere.x</mesh>" in ed.settings(), "a refused mesh became the setting")


@journey()
def drop_material_whose_name_is_not_utf8(ed):
    """A file name is bytes: a material named in Latin-1 opens when dropped."""
    preview = ed.preview()
    sphere = ed.wait_steady(preview)
    name = os.fsdecode(b"caf\xe9.mat")
    dropped = os.path.join(ed.media, "materials", name)
    shutil.copy(os.path.join(ed.media, "materials", "checker.mat"), dropped)
    ed.drop(*preview.centre, dropped)
    ed.wait_change(preview, sphere, "the preview to show the dropped material")
    end_with_no(ed)


@journey()
def drop_textures_on_preview_and_lines(ed):
    preview = ed.preview()
    sphere = ed.wait_steady(preview)
    bare0, bare1 = (text_end(ed, summary_line(ed, i)) for i in (3, 4))

    # An image on the preview becomes texture layer 0, named relative to the
    # working folder.
    ed.drop(*preview.centre, os.path.join(ed.media, "textures", "checker.png"))
    ed.wait_change(preview, sphere, "the preview to show the dropped texture")
    wait_until(lambda: text_end(ed, summary_line(ed, 3)) > bare0 + 40,
               "the Texture 0 line to name the texture")
    # An image on the "Texture 1:" line becomes layer 1.
    ed.drop(*summary_line(ed, 4).centre, os.path.join(ed.media, "textures", "wood.tga"))
    wait_until(lambda: text_end(ed, summary_line(ed, 4)) > bare1 + 40,
               "the Texture 1 line to name the texture")

    saved = os.path.join(ed.media, "materials", "dropped.mat")
    ed.key("ctrl+s")
    answer_file_requester(ed, "Save material", "dropped")
    text = ed.saved_text(saved)
    for name in ("textures/checker.png", "textures/wood.tga"):
        check(name in text and ed.media + "/" + name not in text,
              f"{name} not stored relative to the working folder:\n{text}")
    end_with_no(ed)


@journey()
def drop_mesh_on_preview(ed):
    preview, status = ed.preview(), status_text(ed)
    sphere = ed.wait_steady(preview)
    ready = ed.shot(status)

    # A mesh outside the working folder could never load from the setting:
    # refused, the sample sphere stays.
    outside = os.path.join(ed.root, "elsewhere")
    os.makedirs(outside)
    shutil.copy(os.path.join(ed.media, "meshes", "plane.x"), outside)
    ed.drop(*preview.centre, os.path.join(outside, "plane.x"))
    wait_status_change(ed, ready)
    check(ed.wait_steady(preview).differing(sphere) < 50, "the refused mesh changed the preview")

    ed.drop(*preview.centre, os.path.join(ed.media, "meshes", "cube.x"))
    ed.wait_change(preview, sphere, "the preview to show the dropped cube")
    check(fill_ratio(ed.wait_steady(preview)) > 0.95, "the dropped mesh is not the cube")
    end_with_no(ed)
    check("<mesh>meshes/cube.x</mesh>" in ed.settings(), f"mesh not saved:\n{ed.settings()}")


def drop_refused(x, y, *files):
    """Drops files as ed.drop does; true when the editor refused the drop."""
    done = subprocess.run([XDND_DROP, str(x), str(y), *files], capture_output=True, text=True,
                          timeout=30)
    check(done.returncode in (0, 3), f"the drop failed: {done.stderr.strip()}")
    return done.returncode == 3


@journey()
def drop_status_and_dialogs(ed):
    preview, status = ed.preview(), status_text(ed)
    ready = ed.shot(status)

    # A refusal, then a texture: the status says what the texture drop set,
    # not the refusal any more.
    notes = os.path.join(ed.media, "notes.txt")
    with open(notes, "w") as f:
        f.write("not a texture\n")
    ed.drop(*preview.centre, notes)
    refused = wait_status_change(ed, ready)
    long_end = status_extent(ed)
    ed.drop(*preview.centre, os.path.join(ed.media, "textures", "checker.png"))
    texture_set = wait_status_change(ed, refused)
    check(status_extent(ed) < long_end, "the texture drop did not replace the refusal's text")

    # While a dialog is open a drop is refused to the file manager; nothing
    # opens, and once the dialog is closed the status bar says why.
    textured = ed.wait_steady(preview)
    choose_summary_line(ed, 1)  # Type
    dialog = ed.dialog("Material Type:")
    checker = os.path.join(ed.media, "materials", "checker.mat")
    check(drop_refused(preview.x + 10, preview.y + 10, checker),
          "the drop during the dialog was not refused")
    holds_throughout(lambda: ed.shot(status).differing(texture_set) < 10,
                     "the status changed under the dialog", 0.5)
    ed.key("Escape", window=dialog)
    ed.wait_closed(dialog)
    wait_status_change(ed, texture_set)
    check(ed.title() == UNTITLED, f"the refused material was opened: {ed.title()!r}")
    check(ed.wait_steady(preview).differing(textured) < 50, "the refused drop changed the preview")
    end_with_no(ed)


# -- textures and meshes that follow the disk ----------------------------------

def solid_png(rgb, size=32):
    """The bytes of a PNG image of one colour."""
    return imagefile.png_bytes([[tuple(rgb)] * size] * size)


def centre_colour_is(ed, preview, channel):
    """Waits until the preview's centre is clearly red, green or blue; gives the
    seconds waited, counted to the start of the screenshot that showed it."""
    start = time.monotonic()

    def shown():
        taken = time.monotonic()
        p = ed.shot(preview).pixel(preview.width // 2, preview.height // 2)
        others = [v for i, v in enumerate(p) if i != channel]
        return taken - start if p[channel] > max(others) + 60 else None

    return wait_until(shown, f"the preview to show colour channel {channel}", timeout=15,
                      step=0.02)


@journey()
def texture_follows_the_disk(ed):
    preview = ed.preview()
    texture = os.path.join(ed.media, "textures", "checker.png")
    ed.drop(*preview.centre, os.path.join(ed.media, "materials", "checker.mat"))
    ed.wait_title(f"{APP_TITLE} - {os.path.join(ed.media, 'materials', 'checker.mat')}")
    ed.wait_steady(preview)
    waits = []

    # A paint program saves: a temporary file renamed over the texture.
    with open(texture + ".tmp", "wb") as f:
        f.write(solid_png((230, 20, 20)))
    os.replace(texture + ".tmp", texture)
    waits.append(centre_colour_is(ed, preview, 0))

    # Half a file, as while it is being written in place, keeps the picture;
    # the complete file then shows.
    green = solid_png((20, 230, 20))
    with open(texture, "wb") as f:
        f.write(green[:len(green) // 2])
    # The watch reports a file once it has stayed the same for one look (a
    # tenth of a second): the preview is watched well past that.
    holds_throughout(lambda: centre_colour_is(ed, preview, 0) < 0.5,
                     "a half-written texture changed the preview", 0.6)
    check(ed.process.poll() is None, "the editor ended on a half-written texture")
    with open(texture, "wb") as f:
        f.write(green)
    waits.append(centre_colour_is(ed, preview, 1))

    # Deleted, the material stays as it is; written anew, it shows.
    os.remove(texture)
    holds_throughout(lambda: centre_colour_is(ed, preview, 1) < 0.5,
                     "a deleted texture changed the preview", 0.6)
    with open(texture, "wb") as f:
        f.write(solid_png((20, 20, 230)))
    waits.append(centre_colour_is(ed, preview, 2))
    print("seconds from each save to the new picture:", ", ".join(f"{w:.2f}" for w in waits))
    end_with_no(ed)


@journey()
def texture_outside_the_working_folder_follows_the_disk(ed):
    """A texture from outside the working folder keeps its full name, and the
    preview follows that file on disk as it follows one inside."""
    preview = ed.preview()
    outside = os.path.join(ed.root, "elsewhere")
    os.makedirs(outside)
    texture = os.path.join(outside, "outside.png")
    with open(texture, "wb") as f:
        f.write(solid_png((230, 20, 20)))
    ed.drop(*preview.centre, texture)
    centre_colour_is(ed, preview, 0)
    with open(texture + ".tmp", "wb") as f:
        f.write(solid_png((20, 230, 20)))
    os.replace(texture + ".tmp", texture)
    centre_colour_is(ed, preview, 1)
    end_with_no(ed)


@journey(settings=CUBE_SETTINGS)
def mesh_follows_the_disk(ed):
    preview = ed.preview()
    cube = ed.wait_steady(preview)
    check(fill_ratio(cube) > 0.95, "the cube named in settings.xml is not shown face on")
    sphere = os.path.join(ed.media, "meshes", "sphere.x")
    target = os.path.join(ed.media, "meshes", "cube.x")
    shutil.copy(sphere, target + ".tmp")
    os.replace(target + ".tmp", target)
    ed.wait_change(preview, cube, "the preview to show the mesh saved over the cube", timeout=10)
    check(0.7 < fill_ratio(ed.wait_steady(preview)) < 0.85, "the new mesh is not the sphere")


# -- the preview shows every change at once ----------------------------------

def write_bmp(path, rgb, side=16):
    """A 24-bit BMP of one colour."""
    imagefile.write_bmp([[tuple(rgb)] * side] * side, path)


@journey()
def preview_shows_changes_at_once(ed):
    """An idle preview is not drawn anew, so every change must still show: a
    texture file changed on disk and chosen again, and the picture under
    another window that goes."""
    preview = ed.preview()
    plain = ed.wait_steady(preview)
    probe = os.path.join(ed.media, "textures", "probe.bmp")
    write_bmp(probe, (220, 30, 30))
    choose_summary_line(ed, 3)  # Texture 0
    answer_file_requester(ed, "Texture file", "textures/probe.bmp")
    # The file arrives from the loader a moment after the choice.
    centre_colour_is(ed, preview, 0)
    red = ed.wait_steady(preview)
    check(red.differing(plain) > 0, "the red texture did not change the picture")

    # The same file name, new contents.
    write_bmp(probe, (30, 200, 30))
    stat = os.stat(probe)
    os.utime(probe, (stat.st_atime, stat.st_mtime + 2))
    choose_summary_line(ed, 3)
    answer_file_requester(ed, "Texture file", "textures/probe.bmp")
    centre_colour_is(ed, preview, 1)
    green = ed.wait_steady(preview)

    # Another program's window over the middle of the preview, gone again:
    # the picture is whole at once, although nothing in the editor changed.
    cx, cy = preview.centre
    cover = subprocess.Popen(["xmessage", "-geometry", f"120x80+{cx - 60}+{cy - 40}",
                              "covering the preview"],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        ed.wait_change(preview, green, "the other window to cover the preview")
    finally:
        cover.kill()
        cover.wait(10)
    wait_until(lambda: ed.shot(preview).differing(green) < 20,
               "the uncovered preview to be drawn again", timeout=10)
    end_with_no(ed)


def screenshot(path):
    """A picture of the window with a shipped material open, for the README."""
    ed = Editor("screenshot")
    try:
        ed.start()
        ed.key("ctrl+o")
        answer_file_requester(ed, "Open material", "brick_relief.mat")
        ed.wait_title(f"{APP_TITLE} - {os.path.join(ed.media, 'materials', 'brick_relief.mat')}")
        ed.wait_steady(ed.preview())
        ed.shot(geometry(ed.window)).save(path + ".ppm")
        subprocess.run(["convert", path + ".ppm", path], check=True)
        os.remove(path + ".ppm")
        end_with_no(ed)
    finally:
        ed.cleanup()


def renderer_settings(renderer):
    """The first-run settings with the preview's renderer chosen."""
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<settings><common><renderer>{renderer}</renderer></common>
<ravivadiZo><mesh>meshes/sphere.x</mesh></ravivadiZo></settings>"""


def open_material(ed, file):
    """Opens a shipped material through Ctrl+O and waits until the preview
    shows it standing still; the preview's picture."""
    ed.key("ctrl+o")
    answer_file_requester(ed, "Open material", file)
    ed.wait_title(f"{APP_TITLE} - {os.path.join(ed.media, 'materials', file)}")
    return ed.wait_steady(ed.preview())


def centre_square(image, side):
    """The side x side middle of an image, as a new image."""
    x0, y0 = (image.width - side) // 2, (image.height - side) // 2
    rows = [image.data[((y0 + y) * image.width + x0) * 3:((y0 + y) * image.width + x0 + side) * 3]
            for y in range(side)]
    return Image(Rect(0, 0, side, side), b"".join(rows))


def pictures_of(ed, file):
    """The middle square of the preview with a shipped material open."""
    shot = open_material(ed, file)
    return centre_square(shot, min(shot.width, shot.height))


SHEET_RENDERERS = ("OpenGL", "Software")


def sample_pictures(renderers=SHEET_RENDERERS, only=None):
    """Every shipped material (or those named in only) on the sample sphere in
    each renderer, as {(file, renderer): the middle square of the preview}."""
    pictures = {}
    for renderer in renderers:
        ed = Editor(f"sheet-{renderer}", settings=renderer_settings(renderer))
        try:
            ed.start()
            files = only or sorted(f for f in os.listdir(os.path.join(ed.media, "materials"))
                                   if f.endswith(".mat"))
            for file in files:
                pictures[file, renderer] = pictures_of(ed, file)
            end_with_no(ed)
        finally:
            ed.cleanup()
    return pictures


def sheet(path, tile=200):
    """A labelled grid of every shipped material in both renderers (PNG): each
    material's OpenGL picture beside its software one, three materials a row."""
    pictures = sample_pictures()
    with tempfile.TemporaryDirectory() as tmp:
        args = ["montage", "-font", "DejaVu-Sans", "-pointsize", "12", "-background", "white"]
        for i, ((file, renderer), image) in enumerate(sorted(
                pictures.items(), key=lambda kv: (kv[0][0], SHEET_RENDERERS.index(kv[0][1])))):
            ppm = os.path.join(tmp, f"{i:02}.ppm")
            # The sphere with a margin of a fifth of its size around it.
            side = min(image.width, int(2.4 * sphere_disc(image)[2]))
            centre_square(image, side).save(ppm)
            args += ["-label", f"{file} ({renderer})", ppm]
        grid = os.path.join(tmp, "sheet.png")
        args += ["-tile", f"{2 * 3}x", "-geometry", f"{tile}x{tile}+4+4", grid]
        subprocess.run(args, check=True)
        # A palette of 256 colours keeps the file small enough to commit.
        subprocess.run(["convert", grid, "-colors", "256", f"PNG8:{path}"], check=True)


# -- the sample materials look like what their names promise ----------------

def sphere_disc(image):
    """The sample sphere in a picture: centre x, centre y and radius."""
    _, box = image.silhouette()
    check(box is not None, "the preview shows nothing but its background")
    return box.x + box.width / 2, box.y + box.height / 2, min(box.width, box.height) / 2


def disc_pixels(image, disc, inner, outer):
    """The pixels between inner and outer times the radius from the centre."""
    cx, cy, r = disc
    return [image.pixel(x, y)
            for y in range(max(0, int(cy - r)), min(image.height, int(cy + r) + 1))
            for x in range(max(0, int(cx - r)), min(image.width, int(cx + r) + 1))
            if inner <= math.hypot(x + 0.5 - cx, y + 0.5 - cy) / r < outer]


def brightness(pixels):
    return sum(map(sum, pixels)) / (3 * len(pixels))


def darkest_patch(image, disc, cells=8):
    """How dark the darkest small square of the sphere's middle is against the
    middle as a whole (1: no darker than the rest)."""
    cx, cy, r = disc
    side = max(2, int(r / cells))
    means = []
    for y in range(int(cy - r / 2), int(cy + r / 2) - side + 1, side):
        for x in range(int(cx - r / 2), int(cx + r / 2) - side + 1, side):
            if math.hypot(x + side / 2 - cx, y + side / 2 - cy) < r / 2:
                means.append(brightness([image.pixel(i, j) for j in range(y, y + side)
                                         for i in range(x, x + side)]))
    return min(means) / (sum(means) / len(means))


def check_sample_pictures(ed, renderer):
    pictures = {file: pictures_of(ed, file) for file in
                ("chrome_stone.mat", "ember_glow.mat", "glazed_tiles.mat", "wire_grid.mat")}

    # The reflection: a smooth mirrored sky over the stone, with no dark patch
    # in the middle where the reflection's coordinates went wrong.
    chrome = pictures["chrome_stone.mat"]
    patch = darkest_patch(chrome, sphere_disc(chrome))
    check(patch > 0.77, f"chrome_stone: a dark patch in the middle ({patch:.2f} of its brightness)")

    # The additive glow is brighter than the background behind it, orange,
    # not beige, and fades out towards its outline.
    glow = pictures["ember_glow.mat"]
    disc = sphere_disc(glow)
    middle = disc_pixels(glow, disc, 0, 0.2)
    check(brightness(middle) > sum(BACKGROUND) / 3 + 20, f"ember_glow: not brighter than "
          f"the background: {brightness(middle):.0f}")
    r, g, b = (sum(p[k] for p in middle) / len(middle) for k in range(3))
    check(r - g >= 30 and g > b, f"ember_glow: a beige middle {(r, g, b)}, not an orange glow")
    rim = brightness(disc_pixels(glow, disc, 0.8, 0.95))
    check(rim < brightness(middle) - 10, "ember_glow: does not fade towards its outline")

    # Glazed tiles (modulate 2x): the blue tiles stay blue, not washed out to
    # bright cyan.
    tiles = pictures["glazed_tiles.mat"]
    inside = disc_pixels(tiles, sphere_disc(tiles), 0, 0.95)
    cyan = sum(1 for p in inside if p[1] > 235 and p[2] > 235 and p[0] < 200) / len(inside)
    check(cyan < 0.05, f"glazed_tiles: {cyan:.0%} of the sphere is washed-out cyan")

    # The wire grid shows its yellow grid lines, not black lines only.
    grid = pictures["wire_grid.mat"]
    inside = disc_pixels(grid, sphere_disc(grid), 0, 0.95)
    yellow = sum(1 for p in inside if p[0] > 150 and p[1] > 120 and p[2] < 120) / len(inside)
    check(yellow > 0.03, f"wire_grid: drawn without its texture ({yellow:.1%} yellow)")


@journey(settings=renderer_settings("OpenGL"))
def sample_pictures_opengl(ed):
    check_sample_pictures(ed, "OpenGL")
    end_with_no(ed)


@journey(settings=renderer_settings("Software"))
def sample_pictures_software(ed):
    check_sample_pictures(ed, "Software")
    end_with_no(ed)


# -- nqmat renders what the preview shows --------------------------------------

def nqmat_render(ed, material, out, width, height):
    """The picture `nqmat render` makes of a material at the given size, run
    from the editor's bundle without a display."""
    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    ran = subprocess.run([os.path.join(ed.root, "tools", "nqmat"), "render", material, "-o", out,
                          "--size", f"{width}x{height}"],
                         env=env, capture_output=True, text=True, timeout=60)
    check(ran.returncode == 0, f"nqmat render said {ran.returncode}: {ran.stderr}")
    _, _, rows = imagefile.read_png(out)
    return Image(Rect(0, 0, width, height), bytes(c for row in rows for p in row for c in p))


@journey(settings=renderer_settings("Software"))
def nqmat_render_matches_the_preview(ed):
    # The editor's software preview and nqmat's picture of the same material,
    # at the preview's size: the same camera, light, mesh and background, so
    # the same pixels but for rounding.
    for file in ("brick_wall.mat", "checker.mat", "ember_glow.mat", "polished_wood.mat"):
        shot = open_material(ed, file)
        picture = nqmat_render(ed, os.path.join(ed.media, "materials", file),
                               os.path.join(ed.root, file + ".png"), shot.width, shot.height)
        differing = shot.differing(picture, tolerance=8)
        check(differing <= shot.width * shot.height // 200,
              f"{file}: {differing} of {shot.width * shot.height} pixels differ from the preview")
        check(picture.silhouette()[0] > shot.width * shot.height // 20,
              f"{file}: nqmat drew no sphere")
    end_with_no(ed)


# -- undo and redo, the list from the keyboard, message boxes, least size ------

def same_picture(ed, rect, expected, what):
    """Waits until rect shows (nearly) the picture expected."""
    wait_until(lambda: ed.shot(rect).differing(expected) < 100, what, timeout=15)
    return ed.wait_steady(rect)


@journey()
def undo_and_redo(ed):
    preview = ed.preview()
    plain = ed.wait_steady(preview)
    bare = text_end(ed, summary_line(ed, 3))

    choose_summary_line(ed, 3)  # Texture 0
    answer_file_requester(ed, "Texture file", "textures/checker.png")
    textured = ed.wait_change(preview, plain, "the preview to show the texture")
    textured = ed.wait_steady(preview)
    choose_summary_line(ed, 6)  # Diffuse
    pick_colour(ed, "#c02020")
    ed.wait_change(preview, textured, "the preview to show the red diffuse colour")
    red_textured = ed.wait_steady(preview)
    # A cancelled texture requester removes the texture.
    choose_summary_line(ed, 3)
    requester = ed.dialog("Texture file")
    ed.key("Escape", window=requester)
    ed.wait_closed(requester)
    ed.wait_change(preview, red_textured, "the preview to lose its texture")
    red = ed.wait_steady(preview)
    ed.key("ctrl+o")
    answer_file_requester(ed, "Open material", "spots.mat")
    spots = os.path.join(ed.media, "materials", "spots.mat")
    ed.wait_title(f"{APP_TITLE} - {spots}")
    ed.wait_change(preview, red, "the preview to show the opened material")
    opened = ed.wait_steady(preview)

    # Undone one by one: the Open with its title, the removed texture, the colour.
    ed.key("ctrl+z")
    ed.wait_title(UNTITLED)
    same_picture(ed, preview, red, "the material from before the Open")
    ed.key("ctrl+z")
    same_picture(ed, preview, red_textured, "the texture back")
    wait_until(lambda: text_end(ed, summary_line(ed, 3)) > bare + 40,
               "the Texture 0 line to name the texture again")
    ed.key("ctrl+z")
    same_picture(ed, preview, textured, "the colour from before the edit")

    # Redone with Ctrl+Y, then saved: the file holds the redone colour.
    ed.key("ctrl+y")
    same_picture(ed, preview, red_textured, "the colour redone")
    saved = os.path.join(ed.media, "materials", "undone.mat")
    ed.key("ctrl+s")
    answer_file_requester(ed, "Save material", "undone")
    text = ed.saved_text(saved)
    check('r="192" g="32" b="32"' in text, f"the redone colour is not saved:\n{text}")
    check("textures/checker.png" in text, f"the texture brought back is not saved:\n{text}")

    # The history outlives the save: Shift+Ctrl+Z redoes the rest.
    ed.key("ctrl+shift+z")
    same_picture(ed, preview, red, "the texture's removal redone")
    ed.key("ctrl+shift+z")
    ed.wait_title(f"{APP_TITLE} - {spots}")
    same_picture(ed, preview, opened, "the Open redone")
    end_with_no(ed)


def marked_line(ed):
    """The summary line that carries the keyboard's mark (a frame in the
    highlight colour, found on its left edge), or None when none does."""
    client = ed.client()
    column = Rect(client.x + client.width - 246, client.y, 244, client.height)
    bands = ed.text_bands(column, "y", 12, "the caption and the eleven summary lines")[1:]
    edge = ed.shot(Rect(column.x, column.y, 6, column.height))
    ys = [y for y in range(edge.height) for x in range(edge.width)
          if (lambda p: p[2] > p[0] + 60)(edge.pixel(x, y))]
    if not ys:
        return None
    mark = (min(ys) + max(ys)) / 2
    return min(range(len(bands)), key=lambda i: abs((bands[i][0] + bands[i][1]) / 2 - mark))


@journey()
def summary_list_from_the_keyboard(ed):
    """Every line is reached and opened with keys alone; moving keys open
    nothing, and after each dialog the keyboard goes on from its line."""
    dialogs = ([APP_TITLE, "Material Type:", "Material Flags:"] + ["Texture file"] * 2
               + ["Select Color"] * 4 + [APP_TITLE] * 2)
    # The list has the keyboard from the start, its first line marked.
    ed.focus()
    wait_until(lambda: marked_line(ed) == 0, "the first line to carry the keyboard's mark")
    shown = sorted(ed.windows())
    ed.key("End")
    wait_until(lambda: marked_line(ed) == 10, "End to move the mark to the last line")
    ed.key("Home", "Page_Down", "Page_Up", "Up")
    holds_throughout(lambda: sorted(ed.windows()) == shown, "a moving key opened a window", 0.5)
    for line, title in enumerate(dialogs):
        if line:
            ed.key("Down")
        ed.key("Return" if line % 2 else "space")
        dialog = ed.dialog(title)
        if line == 9:  # Shininess: typed, and kept
            ed.type("7", dialog)
            ed.key("Return", window=dialog)
        else:
            ed.key("Escape", window=dialog)
        ed.wait_closed(dialog)
        ed.focus()  # as a window manager gives the keyboard back
        wait_until(lambda: marked_line(ed) == line, f"the mark to stay on line {line}")
    saved = os.path.join(ed.media, "materials", "keyboard.mat")
    ed.key("ctrl+s")
    answer_file_requester(ed, "Save material", "keyboard")
    text = ed.saved_text(saved)
    check("<shininess>7</shininess>" in text, f"the shininess typed is not saved:\n{text}")
    end_with_no(ed)


@journey()
def preview_under_the_renderer_notice(ed):
    before = ed.preview()
    ed.wait_steady(before)
    ed.menu(1, 0, 5)  # Edit > Options...
    options = ed.dialog("Options:")
    frame = geometry(options)
    tabs = ed.text_bands(Rect(frame.x, frame.y, frame.width, 26), "x", 3, "three tabs", gap=6)
    page = Rect(frame.x, frame.y + 26, frame.width, 40)
    first_page = ed.shot(page)
    ed.click(frame.x + (tabs[1][0] + tabs[1][1]) // 2, frame.y + 13)  # Renderer
    # The renderer's combo box stands at the top of the page; the next renderer.
    ed.wait_change(page, first_page, "the Renderer page to show", pixels=50)
    ed.click(frame.x + 104 + 60, frame.y + 26 + 14)
    ed.popup()
    ed.key("Down", "Return")
    ed.click(frame.x + frame.width - 78 + 37, frame.y + frame.height - 23 + 10)  # Ok
    notice = ed.dialog(APP_TITLE)
    # Moved off the preview, the notice leaves it in view: whole, where the
    # options dialog stood too.
    run("xdotool", "windowmove", str(notice), "1000", "850")
    check_whole_preview(ed.wait_steady(ed.preview()))
    run("xdotool", "windowsize", str(ed.window), "900", "700")
    wait_until(lambda: ed.preview().width > before.width + 100, "the preview panel to grow")
    check(notice in ed.windows(), "the notice closed")
    check_whole_preview(ed.wait_steady(ed.preview()))
    ed.key("Return", window=notice)
    ed.wait_closed(notice)
    end_with_no(ed)


@journey()
def least_window_size(ed):
    run("xdotool", "windowsize", str(ed.window), "200", "150")
    # A window manager keeps to the least size the window asks for; without
    # one the editor grows the window back itself.
    hints = run("xprop", "-id", str(ed.window), "WM_NORMAL_HINTS")
    check("minimum size: 400 by" in hints, f"no least size asked for:\n{hints}")
    client = wait_until(lambda: (lambda c: c if c.width >= 400 and c.height >= 300 else None)(
        ed.client()), "the client area to be at least 400 x 300")
    preview = ed.preview()
    check(preview.width >= 140 and preview.height >= 200, f"the preview is {preview}")
    shot = ed.wait_steady(preview)
    check(shot.silhouette()[1] is not None, "the preview shows no mesh")
    ed.text_bands(ed.menu_bar(), "x", 4, "the menu bar's four titles", gap=6)
    column = Rect(client.x + client.width - 246, client.y, 244, client.height)
    ed.text_bands(column, "y", 12, "the caption and all eleven summary lines")
    check(status_extent(ed) > 0, "the status bar shows no text")
    end_with_no(ed)


def main(argv):
    if argv[1:] == ["--list"]:
        print("\n".join(JOURNEYS))
        return 0
    if len(argv) == 3 and argv[1] == "--screenshot":
        screenshot(argv[2])
        return 0
    if len(argv) == 3 and argv[1] == "--sheet":
        sheet(argv[2])
        return 0
    if len(argv) != 2 or argv[1] not in JOURNEYS:
        print(f"usage: {argv[0]} JOURNEY|--list|--screenshot FILE|--sheet FILE; journeys: "
              f"{', '.join(JOURNEYS)}", file=sys.stderr)
        return 2
    body, options = JOURNEYS[argv[1]]
    start = options.pop("start", True)
    ed = Editor(argv[1], **options)
    try:
        if start:
            ed.start()
        body(ed)
        return 0
    except Exception:
        traceback.print_exc()
        print(f"journey {argv[1]} failed; its screenshot is in {ed.save_failure()}",
              file=sys.stderr)
        return 1
    finally:
        ed.cleanup()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
