"""The file-manager entries of an installed bundle: installs the bundle and its
entries under temporary prefixes (`scripts/install-desktop`), checks that each
lies where the freedesktop specifications say, runs the thumbnailer's Exec line
as a file manager runs it (its %i, %o, %s and %u replaced, no shell, no
display) and looks at the picture it writes. Where GIO is installed, also
checks that a material is recognised by its content, beside another program's
`.mat` files.

    python3 thumbnailer_test.py CMAKE BUILD_DIR SOURCE_DIR
"""

import os
import shlex
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from imagefile import read_png  # noqa: E402

BACKGROUND = (180, 180, 180)


def exec_line(entry, key="Exec"):
    with open(entry) as f:
        for line in f:
            if line.startswith(key + "="):
                return line[len(key) + 1:].rstrip("\n")
    raise ValueError(f"{entry} has no {key} line")


def thumbnail(exec_template, source, output, size):
    """Runs the Exec line as a file manager does: split as the Desktop Entry
    specification quotes, each field code replaced by one argument."""
    fields = {"%i": source, "%o": output, "%s": str(size), "%u": "file://" + source, "%%": "%"}
    argv = [fields.get(arg, arg) for arg in shlex.split(exec_template)]
    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    return subprocess.run(argv, env=env, capture_output=True, text=True, timeout=60)


def main(cmake, build, source):
    failures = []

    def check(condition, message):
        if not condition:
            failures.append(message)

    with tempfile.TemporaryDirectory(prefix="nq-desktop-") as tmp:
        bundle, data = os.path.join(tmp, "bundle with space"), os.path.join(tmp, "data")
        subprocess.run([cmake, "--install", build, "--prefix", bundle], check=True,
                       stdout=subprocess.DEVNULL)
        subprocess.run([os.path.join(source, "scripts", "install-desktop"), bundle, data],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        share = os.path.join(data, "share")
        mime = os.path.join(share, "mime", "packages", "nightquill-material.xml")
        thumbnailer = os.path.join(share, "thumbnailers", "nightquill-material.thumbnailer")
        desktop = os.path.join(share, "applications", "nightquill-material-editor.desktop")
        icon = os.path.join(share, "icons", "hicolor", "scalable", "apps",
                            "nightquill-material-editor.svg")
        for path in (mime, thumbnailer, desktop, icon):
            check(os.path.isfile(path), f"not installed: {path}")
        if failures:
            return failures

        check(exec_line(thumbnailer, "TryExec") == os.path.join(bundle, "tools", "nqmat"),
              "the thumbnailer's TryExec is not the bundle's nqmat")
        editor = shlex.split(exec_line(desktop))
        check(editor == [os.path.join(bundle, "tools", "material-editor")],
              f"the desktop entry runs {editor}")
        check("Icon=nightquill-material-editor\n" in open(desktop).read(),
              "the desktop entry names another icon")

        # A material from a working folder of its own, as a file manager shows it.
        media = os.path.join(bundle, "media")
        pictures = {}
        for name in ("brick_wall", "checker"):
            out = os.path.join(tmp, f"{name}.png")
            ran = thumbnail(exec_line(thumbnailer),
                            os.path.join(media, "materials", f"{name}.mat"), out, 128)
            check(ran.returncode == 0 and ran.stdout + ran.stderr == "",
                  f"{name}: the thumbnailer said {ran.returncode}: {ran.stdout}{ran.stderr}")
            if not os.path.isfile(out):
                failures.append(f"{name}: no thumbnail written")
                continue
            width, height, rows = read_png(out)
            check((width, height) == (128, 128), f"{name}: thumbnail is {width} x {height}")
            check(rows[0][0] == BACKGROUND and rows[-1][-1] == BACKGROUND,
                  f"{name}: the corners are not the preview's background")
            colours = {p for row in rows for p in row}
            check(len(colours) > 50, f"{name}: the thumbnail is nearly blank ({len(colours)} colours)")
            pictures[name] = rows
        if len(pictures) == 2:
            # The sphere's pixels, on average, are brick red.
            sphere = [p for row in pictures["brick_wall"] for p in row if p != BACKGROUND]
            r, g, b = (sum(p[i] for p in sphere) / len(sphere) for i in range(3))
            check(r > b + 20 and r > g + 10, f"the brick sphere is not brick red: {(r, g, b)}")
            check(pictures["brick_wall"] != pictures["checker"], "two materials look the same")

        # A file that is not a material gets no picture, and says so.
        broken = os.path.join(tmp, "broken.mat")
        with open(broken, "w") as f:
            f.write("MATLAB 5.0 MAT-file")
        ran = thumbnail(exec_line(thumbnailer), broken, os.path.join(tmp, "broken.png"), 128)
        check(ran.returncode != 0 and len(ran.stderr.splitlines()) == 1,
              f"a broken file gave {ran.returncode}: {ran.stderr}")
        check(not os.path.exists(os.path.join(tmp, "broken.png")), "a broken file got a thumbnail")

        # The MIME type: by content, beside another program's .mat files.
        gio = shutil.which("gio")
        if gio and shutil.which("update-mime-database"):
            rival = os.path.join(tmp, "rival")
            os.makedirs(os.path.join(rival, "mime", "packages"))
            with open(os.path.join(rival, "mime", "packages", "rival.xml"), "w") as f:
                f.write('<?xml version="1.0"?>\n<mime-info xmlns="http://www.freedesktop.org/'
                        'standards/shared-mime-info"><mime-type type="application/x-rival-data">'
                        '<magic><match type="string" value="MATLAB" offset="0"/></magic>'
                        '<glob pattern="*.mat"/></mime-type></mime-info>\n')
            subprocess.run(["update-mime-database", os.path.join(rival, "mime")], check=True,
                           capture_output=True)
            unnamed = os.path.join(tmp, "material-without-extension")
            shutil.copy(os.path.join(media, "materials", "checker.mat"), unnamed)
            env = dict(os.environ, XDG_DATA_HOME=os.path.join(tmp, "home"),
                       XDG_DATA_DIRS=f"{share}:{rival}:/usr/share")
            for path, expected in ((os.path.join(media, "materials", "checker.mat"),
                                    "application/x-nightquill-material"),
                                   (unnamed, "application/x-nightquill-material"),
                                   (broken, "application/x-rival-data")):
                info = subprocess.run([gio, "info", "-a", "standard::content-type", path],
                                      env=env, capture_output=True, text=True, timeout=30)
                check(f"standard::content-type: {expected}" in info.stdout,
                      f"{os.path.basename(path)} is not {expected}: {info.stdout}{info.stderr}")
        else:
            # scripts/install-deps installs both; a machine without them is told.
            print("gio or update-mime-database missing: MIME detection not checked")
    return failures


if __name__ == "__main__":
    problems = main(*sys.argv[1:4])
    for problem in problems:
        print("FAIL:", problem)
    print("thumbnailer: all checks passed" if not problems else f"{len(problems)} failed")
    sys.exit(1 if problems else 0)
