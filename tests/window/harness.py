"""Runs the built editor as a person would: a fresh copy of the bundle in a
temporary folder, its real window on the X display, real key presses and mouse
clicks (xdotool), and screenshots (ImageMagick's import) read back as pixels.

Every wait polls for what it waits for (a window, a title, a pixel change)
and gives up after a timeout, so a loaded machine only makes a journey slower.
"""

import os
import re
import shutil
import subprocess
import tempfile
import time

DIST = os.environ.get("NQ_DIST_DIR", "")
WM_CLOSE = os.environ.get("NQ_WM_CLOSE", "nq_wm_close")
XDND_DROP = os.environ.get("NQ_XDND_DROP", "nq_xdnd_drop")
FAILURES = os.environ.get("NQ_FAILURE_DIR",
                          os.path.join(tempfile.gettempdir(), "nq-window-failures"))
# The settings a new bundle ships with (the sample sphere as preview mesh):
# every run starts from them, whatever the bundle's own copy holds by now.
FIRST_RUN_SETTINGS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                  "media", "first-run-settings.xml")
APP_TITLE = "Nightquill Material Editor"
BACKGROUND = (180, 180, 180)  # the preview's default background colour

# Under scripts/test, CTest hands each journey a virtual display of its own:
# the resource "display", whose id is the display's number. Everything the
# journey starts inherits it.
_GIVEN_DISPLAY = re.match(r"id:(\w+),", os.environ.get("CTEST_RESOURCE_GROUP_0_DISPLAY", ""))
if _GIVEN_DISPLAY:
    os.environ["DISPLAY"] = ":" + _GIVEN_DISPLAY.group(1)


def run(*args, check=True, timeout=20):
    done = subprocess.run(args, capture_output=True, text=True, timeout=timeout)
    if check and done.returncode != 0:
        raise RuntimeError(f"{' '.join(args)} failed: {done.stderr.strip()}")
    return done.stdout


def wait_until(predicate, what, timeout=20.0, step=0.1):
    """Polls predicate until it gives a true value, which is returned."""
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(step)


def holds_throughout(predicate, what, seconds):
    """Checks predicate again and again for `seconds`, for what must not
    happen: a change is caught whenever it shows, not only at one moment."""
    end = time.monotonic() + seconds
    while True:
        if not predicate():
            raise AssertionError(what)
        if time.monotonic() > end:
            return
        time.sleep(0.05)


def near(a, b, tolerance=12):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


def is_ink(rgb):
    """A pixel of dark text on a light widget."""
    return max(rgb) < 110


class Rect:
    def __init__(self, x, y, width, height):
        self.x, self.y, self.width, self.height = x, y, width, height

    @property
    def centre(self):
        return self.x + self.width // 2, self.y + self.height // 2

    def __repr__(self):
        return f"{self.width}x{self.height}+{self.x}+{self.y}"


class Image:
    """An RGB screenshot of a screen rectangle; pixel(x, y) is relative to it."""

    def __init__(self, rect, data):
        self.rect, self.data = rect, data
        self.width, self.height = rect.width, rect.height

    @classmethod
    def capture(cls, rect):
        raw = subprocess.run(["import", "-silent", "-window", "root", "-crop", repr(rect),
                              "+repage", "-depth", "8", "ppm:-"],
                             capture_output=True, timeout=20, check=True).stdout
        # P6 header: magic, width, height, maxval, separated by white space.
        fields, pos = [], 0
        while len(fields) < 4:
            while raw[pos:pos + 1].isspace():
                pos += 1
            start = pos
            while not raw[pos:pos + 1].isspace():
                pos += 1
            fields.append(raw[start:pos])
        width, height = int(fields[1]), int(fields[2])
        if fields[0] != b"P6" or fields[3] != b"255" or (width, height) != (
                rect.width, rect.height):
            raise ValueError(f"unexpected screenshot {fields[:3]} for {rect}")
        return cls(rect, raw[pos + 1:pos + 1 + width * height * 3])

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def pixels(self):
        return [tuple(self.data[i:i + 3]) for i in range(0, len(self.data), 3)]

    def differing(self, other, tolerance=24, enough=None):
        """How many pixels differ from the same pixels of another image (counting
        stops at `enough`)."""
        if self.data == other.data:
            return 0
        a, b, count = self.data, other.data, 0
        for i in range(0, len(a), 3):
            if (abs(a[i] - b[i]) > tolerance or abs(a[i + 1] - b[i + 1]) > tolerance
                    or abs(a[i + 2] - b[i + 2]) > tolerance):
                count += 1
                if count == enough:
                    break
        return count

    def silhouette(self, background=BACKGROUND):
        """The pixels that are not background: their count and bounding box."""
        count, xs, ys = 0, [], []
        for y in range(self.height):
            for x in range(self.width):
                if not near(self.pixel(x, y), background):
                    count += 1
                    xs.append(x)
                    ys.append(y)
        if not count:
            return 0, None
        return count, Rect(min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)

    def ink_bands(self, axis, gap=1):
        """Runs of rows (axis "y") or columns (axis "x") that hold dark text,
        as (start, end) pairs; runs closer than gap are joined."""
        length, other = (self.height, self.width) if axis == "y" else (self.width, self.height)
        at = (lambda i, j: self.pixel(j, i)) if axis == "y" else (lambda i, j: self.pixel(i, j))
        bands = []
        for i in range(length):
            if any(is_ink(at(i, j)) for j in range(other)):
                if bands and i - bands[-1][1] <= gap:
                    bands[-1][1] = i
                else:
                    bands.append([i, i])
        return [tuple(b) for b in bands]

    def save(self, path):
        with open(path, "wb") as f:
            f.write(b"P6 %d %d 255\n" % (self.width, self.height) + self.data)


def geometry(window):
    """A window's rectangle on the screen."""
    out = run("xwininfo", "-id", str(window))
    values = dict(re.findall(r"^\s*(Absolute upper-left X|Absolute upper-left Y|Width|Height):"
                             r"\s*(-?\d+)", out, re.M))
    return Rect(int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
                int(values["Width"]), int(values["Height"]))


def subwindows(window):
    """The native windows below a window as (depth, id, rect), in tree order."""
    out = run("xwininfo", "-tree", "-id", str(window))
    found = []
    for line in out.splitlines():
        m = re.match(r"^(\s+)(0x[0-9a-f]+) .*?(\d+)x(\d+)[+-]-?\d+[+-]-?\d+\s+\+(-?\d+)\+(-?\d+)$",
                     line)
        if m:
            depth = (len(m.group(1)) - 5) // 3 + 1
            w, h, x, y = (int(m.group(i)) for i in (3, 4, 5, 6))
            found.append((depth, int(m.group(2), 16), Rect(x, y, w, h)))
    return found


class Editor:
    """One run of the editor from a fresh copy of the bundle."""

    def __init__(self, name, without_engine=False, loader="as built", settings=None,
                 settings_loop=False):
        if not os.path.isfile(os.path.join(DIST, "tools", "material-editor")):
            raise RuntimeError(f"no bundle in NQ_DIST_DIR={DIST!r}")
        self.name = name
        self.root = os.path.realpath(tempfile.mkdtemp(prefix=f"nq-{name}-"))
        shutil.copytree(DIST, self.root, dirs_exist_ok=True)
        if without_engine:
            os.remove(os.path.join(self.root, "rovezezevo.zoz"))
        loader_path = os.path.join(self.root, "nightquill-loader")
        if loader in ("missing", "broken"):
            os.remove(loader_path)
        if loader == "broken":  # starts, and ends before it takes any request
            with open(loader_path, "w", encoding="utf-8") as f:
                f.write("#!/bin/sh\nexit 1\n")
            os.chmod(loader_path, 0o755)
        if settings is None:
            shutil.copyfile(FIRST_RUN_SETTINGS, self.settings_path)
        else:
            with open(self.settings_path, "w", encoding="utf-8") as f:
                f.write(settings)
        if settings_loop:  # a settings.xml that can be neither read nor written
            os.remove(self.settings_path)
            os.symlink("settings.xml", self.settings_path)
        self.window = None
        self.process = subprocess.Popen([os.path.join(self.root, "tools", "material-editor")],
                                        cwd="/", stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    # -- places -----------------------------------------------------------
    @property
    def media(self):
        return os.path.join(self.root, "media")

    @property
    def settings_path(self):
        return os.path.join(self.root, "tools", "settings.xml")

    def settings(self):
        with open(self.settings_path, encoding="utf-8") as f:
            return f.read()

    # -- windows ----------------------------------------------------------
    def visible_windows(self, name=None):
        """The editor's mapped windows (with a title matching name, if given)."""
        args = ["xdotool", "search", "--all", "--onlyvisible", "--pid", str(self.process.pid)]
        if name is not None:
            args += ["--name", name]
        return [int(i) for i in run(*args, check=False).split()]

    def windows(self, name=None):
        if self.process.poll() is not None:
            raise AssertionError(f"the editor ended with status {self.process.returncode}")
        return self.visible_windows(name)

    def start(self):
        """Waits for the main window and for the first frame of the preview."""
        found = wait_until(lambda: self.windows(f"^{APP_TITLE} - "), "the editor's window")
        self.window = found[0]
        # The window is shown first and then given its 640 x 480 client area.
        wait_until(lambda: (self.client().width, self.client().height) == (640, 480),
                   "the window's 640 x 480 client area")
        # The panels follow the new client area a moment later.
        wait_until(lambda: self.preview().width < self.client().width,
                   "the preview panel laid out in the 640 x 480 client area")
        wait_until(lambda: near(self.shot(self.preview()).pixel(4, 4), BACKGROUND),
                   "the preview's first frame")
        return self

    def title(self):
        return run("xdotool", "getwindowname", str(self.window)).strip()

    def wait_title(self, title):
        wait_until(lambda: self.title() == title, f"the title {title!r}", timeout=10)

    def saved_text(self, path):
        """The text of a material saved to path. The title names the file
        before the save writes it, and the file appears whole when it does."""
        self.wait_title(f"{APP_TITLE} - {path}")
        wait_until(lambda: os.path.isfile(path), f"{path} to be written", timeout=10)
        with open(path, encoding="utf-8") as f:
            return f.read()

    def client(self):
        """The client area between menu bar and status bar."""
        return next(r for depth, _, r in subwindows(self.window) if depth == 1)

    def preview(self):
        """The area the engine draws in: the preview panel inside its border."""
        return next(r for depth, _, r in subwindows(self.window) if depth == 3)

    def status_bar(self):
        frame, client = geometry(self.window), self.client()
        top = client.y + client.height
        return Rect(frame.x, top, frame.width, frame.y + frame.height - top)

    def menu_bar(self):
        frame, client = geometry(self.window), self.client()
        return Rect(frame.x, frame.y, frame.width, client.y - frame.y)

    def dialog(self, name, timeout=15):
        """A window of the editor, other than the main one, whose title is name."""
        def search():
            ids = [i for i in self.windows(f"^{re.escape(name)}$") if i != self.window]
            return ids[-1] if ids else None

        return wait_until(search, f"a window titled {name!r}", timeout)

    def wait_closed(self, window, timeout=15):
        wait_until(lambda: window not in self.windows(), f"window {window} to close", timeout)

    def popup(self):
        """A menu that has just opened: a window of the editor that the window
        manager would not handle (override-redirect)."""
        def search():
            for window in self.windows():
                if "Override Redirect State: yes" in run("xwininfo", "-id", str(window)):
                    return window
            return None

        return wait_until(search, "a menu to open", timeout=10)

    # -- input ------------------------------------------------------------
    def focus(self, window=None):
        run("xdotool", "windowfocus", "--sync", str(window or self.window), check=False,
            timeout=10)

    def key(self, *keys, window=None):
        self.focus(window)
        for k in keys:
            run("xdotool", "key", "--clearmodifiers", k)

    def type(self, text, window):
        self.focus(window)
        run("xdotool", "type", "--delay", "20", text)

    def click(self, x, y, button=1):
        run("xdotool", "mousemove", str(x), str(y))
        run("xdotool", "click", str(button))

    def move_by(self, dx, dy):
        run("xdotool", "mousemove_relative", "--", str(dx), str(dy))

    def close_box(self):
        run(WM_CLOSE, str(self.window))

    def drop(self, x, y, *files):
        """Drags files from outside and drops them at a screen point (XDND)."""
        run(XDND_DROP, str(x), str(y), *files, timeout=30)

    def menu(self, title_index, item_index, item_count):
        """Picks an item of a menu by clicking the menu title (counted from the left
        of the menu bar) and then the item (counted from the top of its menu)."""
        bar = self.menu_bar()
        titles = self.text_bands(bar, "x", 4, "the menu bar's four titles", gap=6)
        start, end = titles[title_index]
        self.click(bar.x + (start + end) // 2, bar.y + bar.height // 2)
        menu = geometry(self.popup())
        row = menu.height / item_count
        self.click(menu.x + menu.width // 2, menu.y + int(row * (item_index + 0.5)))

    def quit(self, answer):
        """Closes the window with the close box and answers "Save before exit?"."""
        self.close_box()
        box = self.dialog(APP_TITLE)
        self.key({"yes": "alt+y", "no": "alt+n", "cancel": "Escape"}[answer], window=box)
        return box

    # -- seeing -----------------------------------------------------------
    def shot(self, rect):
        """A screenshot of rect, taken while the editor runs."""
        if self.process.poll() is not None:
            raise AssertionError(f"the editor ended with status {self.process.returncode}")
        return Image.capture(rect)

    def text_bands(self, rect, axis, count, what, gap=1):
        """Waits until rect shows count lines (axis "y") or words (axis "x") of
        text and gives their (start, end) offsets."""
        def bands():
            found = self.shot(rect).ink_bands(axis, gap)
            return found if len(found) == count else None

        return wait_until(bands, what, timeout=10)

    def wait_change(self, rect, before, what, timeout=15, pixels=200):
        """Waits until at least `pixels` pixels of rect differ from `before`."""
        def changed():
            now = self.shot(rect)
            return now if now.differing(before, enough=pixels) >= pixels else None

        return wait_until(changed, what, timeout, step=0.2)

    def wait_steady(self, rect, timeout=15):
        """Waits until two screenshots in a row agree (the preview stands still)."""
        last = [self.shot(rect)]

        def steady():
            time.sleep(0.2)
            now = self.shot(rect)
            same = now.differing(last[0]) == 0
            last[0] = now
            return now if same else None

        return wait_until(steady, "the preview to stand still", timeout, step=0)

    def save_failure(self):
        os.makedirs(FAILURES, exist_ok=True)
        path = os.path.join(FAILURES, f"{self.name}.png")
        subprocess.run(["import", "-silent", "-window", "root", path], timeout=20, check=False)
        return path

    # -- ending -----------------------------------------------------------
    def wait_exit(self, timeout=20):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"the editor did not end within {timeout} s") from None

    def stderr(self):
        return self.process.stderr.read().decode("utf-8", "replace")

    def cleanup(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(10)
        for stream in (self.process.stdout, self.process.stderr):
            stream.close()
        shutil.rmtree(self.root, ignore_errors=True)
