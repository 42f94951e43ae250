"""Installs the bundle twice into one prefix, as `make run` does after a
`make clean`, and checks that the second install replaces the programs but
keeps what the user changed or added: settings, saved materials, edited
samples.

    python3 install_test.py CMAKE BUILD_DIR
"""

import os
import subprocess
import sys
import tempfile


def install(cmake, build, prefix):
    subprocess.run([cmake, "--install", build, "--prefix", prefix], check=True,
                   stdout=subprocess.DEVNULL)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def main(cmake, build):
    failures = []

    def check(condition, message):
        if not condition:
            failures.append(message)

    with tempfile.TemporaryDirectory(prefix="nq-install-") as prefix:
        install(cmake, build, prefix)
        shipped = ["rovezezevo.zoz", "nightquill-loader", "tools/material-editor", "tools/nqmat",
                   "tools/settings.xml",
                   "media/materials/brick_wall.mat", "media/meshes/sphere.x",
                   "media/textures/bricks.jpg"]
        for name in shipped:
            check(os.path.isfile(os.path.join(prefix, name)), f"first install lacks {name}")
        check(os.access(os.path.join(prefix, "tools/material-editor"), os.X_OK),
              "the installed editor is not executable")
        check(os.access(os.path.join(prefix, "tools/nqmat"), os.X_OK),
              "the installed nqmat is not executable")
        check(os.access(os.path.join(prefix, "nightquill-loader"), os.X_OK),
              "the installed loader is not executable")
        check(os.path.isdir(os.path.join(prefix, "media/particles")),
              "the installed media lacks its particles folder")
        if failures:
            print("\n".join(failures), file=sys.stderr)
            return 1

        # What a user leaves in the bundle between two installs.
        user_files = {
            "media/materials/mine.mat": b"a material the user saved",
            "media/materials/brick_wall.mat": b"a sample the user changed",
            "tools/settings.xml": b"<settings><common><path>/somewhere/</path></common></settings>",
        }
        for name, data in user_files.items():
            write(os.path.join(prefix, name), data)
        editor = os.path.join(prefix, "tools/material-editor")
        built_editor = read(editor)
        write(editor, b"an older build")

        install(cmake, build, prefix)
        for name, data in user_files.items():
            check(read(os.path.join(prefix, name)) == data,
                  f"installing again replaced the user's {name}")
        check(read(editor) == built_editor, "installing again kept an old editor")

    print("\n".join(failures) or "the bundle installs and keeps the user's files",
          file=sys.stderr if failures else sys.stdout)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
