"""The editor against the bare reference program, one row per speed goal.

    python3 bench/table.py BUILD_DIR [--quick]

Runs under an X display (make bench gives it a virtual one of its own). Every
measure runs the bare program and the editor in turns, several rounds, and
takes the median of each side and of the per-round ratios, so that a load
that comes and goes on the machine weighs on both sides alike. Ends by
printing the table: measure | bare | editor | ratio | goal | met.
"""

import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # keep the source folder clean
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
import imagefile  # noqa: E402

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
QUICK = "--quick" in sys.argv
DIST = os.path.join(BUILD, "dist")
TOOLS = os.path.join(BUILD, "bench", "reference")
BARE = os.path.join(TOOLS, "nq_bare")
PROBE = os.path.join(TOOLS, "nq_editor_probe")
FIRST_FRAME = os.path.join(TOOLS, "nq_first_frame")
SPHERE = os.path.join(DIST, "media", "meshes", "sphere.x")
ROUNDS = 2 if QUICK else 5
IDLE_SECONDS = 5 if QUICK else 30

rows = []


def log(text):
    print(text, file=sys.stderr, flush=True)


def values(args, timeout=300, cpu=None):
    """Runs a measuring program and reads its "name value" lines; with cpu, the
    program and every process it starts run on that processor alone."""
    pin = (lambda: os.sched_setaffinity(0, {cpu})) if cpu is not None else None
    out = subprocess.run(args, capture_output=True, text=True, timeout=timeout, preexec_fn=pin)
    if out.returncode != 0:
        raise RuntimeError(f"{os.path.basename(args[0])} failed ({out.returncode}): "
                           f"{out.stderr.strip()[-400:]}")
    found = {}
    for line in out.stdout.splitlines():
        parts = line.split()
        if len(parts) >= 2:
            found[parts[0]] = [float(p) for p in parts[1:]] if len(parts) > 2 else float(parts[1])
    return found


def interleaved(what, bare_run, editor_run, key, rounds=None):
    """Rounds of bare and editor in turns (the first to run alternates); the
    medians of both sides and of the per-round ratios."""
    bare, editor, ratios = [], [], []
    count = ROUNDS if rounds is None or (QUICK and rounds > ROUNDS) else rounds
    for r in range(count):
        runs = [("bare", bare_run), ("editor", editor_run)]
        if r % 2:
            runs.reverse()
        got = {side: run()[key] for side, run in runs}
        bare.append(got["bare"])
        editor.append(got["editor"])
        ratios.append(got["editor"] / got["bare"] if got["bare"] else float("inf"))
        log(f"  {what} round {r + 1}: bare {got['bare']:.3f} editor {got['editor']:.3f}")
    return statistics.median(bare), statistics.median(editor), statistics.median(ratios)


def row(measure, bare, editor, ratio, goal, met):
    rows.append((measure, bare, editor, ratio, goal, "yes" if met else "no"))


def ratio_row(measure, result, limit, digits=2):
    bare, editor, ratio = result
    row(measure, f"{bare:.{digits}f}", f"{editor:.{digits}f}", f"{ratio:.2f}",
        f"<= {limit} x bare", ratio <= limit)


# -- the bundle with settings of its own ----------------------------------------

def bundle(renderer, background="255 0 255"):
    """A copy of the bundle whose settings choose the renderer and background;
    the editor's folder within it."""
    root = tempfile.mkdtemp(prefix="nq-table-")
    os.makedirs(os.path.join(root, "tools"))
    shutil.copy2(os.path.join(DIST, "tools", "material-editor"), os.path.join(root, "tools"))
    os.symlink(os.path.join(DIST, "rovezezevo.zoz"), os.path.join(root, "rovezezevo.zoz"))
    os.symlink(os.path.join(DIST, "media"), os.path.join(root, "media"))
    with open(os.path.join(root, "tools", "settings.xml"), "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<settings>\n<common>\n'
                f"<renderer>{renderer}</renderer>\n"
                f"<background_color>{background}</background_color>\n</common>\n"
                "<ravivadiZo>\n<mesh>meshes/sphere.x</mesh>\n</ravivadiZo>\n</settings>\n")
    return root


# -- idle CPU, the X server included ---------------------------------------------

def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def x_server_pid():
    display = os.environ.get("DISPLAY", "")
    number = display.split(":")[-1].split(".")[0]
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                args = f.read().split(b"\0")
        except OSError:
            continue
        if args and os.path.basename(args[0]) in (b"Xvfb", b"Xorg", b"X") and \
                f":{number}".encode() in args:
            return int(pid)
    return None


def idle_percent(args):
    """CPU of the process and of the X server while the program sits idle
    with its window shown, in percent of one core."""
    server = x_server_pid()
    process = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(3)  # started, first frames drawn
        if process.poll() is not None:
            raise RuntimeError(f"{args[0]} ended early ({process.returncode})")
        start = time.monotonic()
        own, xs = cpu_seconds(process.pid), cpu_seconds(server) if server else 0.0
        time.sleep(IDLE_SECONDS)
        elapsed = time.monotonic() - start
        own = cpu_seconds(process.pid) - own
        xs = (cpu_seconds(server) - xs) if server else 0.0
        return 100.0 * own / elapsed, 100.0 * xs / elapsed
    finally:
        process.kill()
        process.wait()


# -- meshes to load ---------------------------------------------------------------

def write_sphere(path, rings):
    """A UV sphere in the text .x format with 4 * rings * (rings - 1) triangles."""
    import math
    segments = 2 * rings
    vertices, normals = [], []
    for r in range(rings + 1):
        theta = math.pi * r / rings
        for s in range(segments + 1):
            phi = 2 * math.pi * s / segments
            n = (math.sin(theta) * math.cos(phi), math.cos(theta), math.sin(theta) * math.sin(phi))
            normals.append(n)
            vertices.append(n)
    faces = []
    row = segments + 1
    for r in range(rings):
        for s in range(segments):
            a, b = r * row + s, (r + 1) * row + s
            if r > 0:
                faces.append((a, a + 1, b))
            if r < rings - 1:
                faces.append((a + 1, b + 1, b))
    def listing(items, fmt):
        return ",\n".join(fmt(i) for i in items) + ";\n"
    v = listing(vertices, lambda p: f"{p[0]:.5f};{p[1]:.5f};{p[2]:.5f};")
    f = listing(faces, lambda t: f"3;{t[0]},{t[1]},{t[2]};")
    with open(path, "w") as out:
        out.write("xof 0303txt 0032\nMesh Sphere {\n")
        out.write(f"{len(vertices)};\n{v}{len(faces)};\n{f}")
        out.write(f"MeshNormals {{\n{len(normals)};\n{v}{len(faces)};\n{f}}}\n")
        out.write(f"MeshTextureCoords {{\n{len(vertices)};\n")
        out.write(listing(range(len(vertices)), lambda i: f"{(i % row) / segments:.4f};"
                                                         f"{(i // row) / rings:.4f};"))
        out.write("}\n}\n")
    return len(faces)


# -- textures to apply ------------------------------------------------------------

def write_png(path, side, seed):
    """An RGB PNG of side x side pixels of noise over a gradient: it
    compresses about as badly as a photograph, so decoding it costs as much."""
    import random
    rng = random.Random(seed)
    rows = []
    for y in range(side):
        noise = rng.randbytes(side * 3)
        rows.append(b"\0" + bytes((b & 0x3f) + (y * 192 // side) for b in noise))
    with open(path, "wb") as f:
        f.write(imagefile.png_from_scanlines(side, side, b"".join(rows), level=6))


def apply_rows(folder, size):
    names = []
    for layer in range(2):
        name = f"layer{layer}_{size}.png"
        write_png(os.path.join(folder, name), size, size + layer)
        names.append(name)
    files = [os.path.join(folder, n) for n in names]

    def bare(applies):
        return lambda: values([BARE, "--mesh", SPHERE, "--apply", *files, str(applies)])

    def editor(applies, fresh=False):
        return lambda: values([PROBE, "--renderer", "OpenGL", "--apply", folder, *names,
                               str(applies), *(["--fresh"] if fresh else [])])

    b, e, r = interleaved(f"apply {size}", bare(15), editor(15), "apply_ms")
    row(f"Apply, two unchanged {size}^2 textures, reused (ms)", f"{b:.2f}", f"{e:.2f}", f"{r:.2f}",
        "<= 3 ms", e <= 3.0)
    if size != 1024:
        return
    ratio_row(f"Apply, two changed {size}^2 textures, decoded (ms)",
              interleaved(f"apply changed {size}", bare(10), editor(10, True), "apply_ms",
                          rounds=3), 1.2)
    # Memory: one long run each.
    bare_mib = bare(100)()["rss_mib"]
    editor_mib = editor(100)()["rss_mib"]
    log(f"  memory after 100 applies: bare {bare_mib:.1f} editor {editor_mib:.1f}")
    ratio_row(f"resident memory after 100 Applies, {size}^2 textures (MiB)",
              (bare_mib, editor_mib, editor_mib / bare_mib), 1.2, 1)


# -- the measures -------------------------------------------------------------------

def main():
    for program in (BARE, PROBE, FIRST_FRAME):
        if not os.access(program, os.X_OK):
            sys.exit(f"{program} is missing: build the benchmarks first")
    width, height = (int(v) for v in values([PROBE, "--renderer", "OpenGL", "--panel"])["panel"])
    size = ["--size", str(width), str(height)]
    log(f"preview panel {width} x {height}")
    steps = "200" if QUICK else "400"

    for renderer in ("OpenGL", "Software"):
        for orbit in (False, True):
            extra = ["--orbit"] if orbit else []
            # Every step draws: the zoom goes 5, 6, 5, ... or, orbiting, the
            # pointer moves a pixel and the view turns a degree.
            what = "pointer moved 1 px, drawn" if orbit else "zoom 5/6 in turns, drawn"
            name = f"{'orbit step' if orbit else 'preview step'}, {renderer}, {what}"
            cache = {}

            def bare():
                return values([BARE, "--renderer", renderer, "--mesh", SPHERE, *size,
                               "--steps", steps, *extra])

            def editor():
                return values([PROBE, "--renderer", renderer, "--steps", steps, *extra])

            bare_runs, editor_runs = [], []

            def remember(run, store):
                def wrapped():
                    got = run()
                    store.append(got)
                    return got
                return wrapped

            # One run's steps cost a quarter more or less than the next's on
            # this two-processor machine, by where the program and the X
            # server happen to run; a run takes under a second.
            ratio_row(f"{name} (ms)",
                      interleaved(f"{'orbit' if orbit else 'step'} {renderer}", remember(bare, bare_runs), remember(editor, editor_runs),
                                  "step_ms", rounds=15), 1.1, 3)
            if not orbit:
                cpu = [(b["cpu_ms"], e["cpu_ms"]) for b, e in zip(bare_runs, editor_runs)]
                ratio_row(f"{name}, process CPU (ms)",
                          (statistics.median(b for b, _ in cpu),
                           statistics.median(e for _, e in cpu),
                           statistics.median(e / b for b, e in cpu)), 1.1, 3)

    # Idle: the default renderer, as a user's first start has it.
    log("idle CPU")
    root = bundle("Direct3D9", "180 180 180")
    try:
        bare_own, bare_x = idle_percent([BARE, "--mesh", SPHERE, *size, "--show"])
        editor_own, editor_x = idle_percent([os.path.join(root, "tools", "material-editor")])
    finally:
        shutil.rmtree(root, ignore_errors=True)
    bare_idle, editor_idle = bare_own + bare_x, editor_own + editor_x
    log(f"  idle: bare {bare_own:.2f} + X {bare_x:.2f}, editor {editor_own:.2f} + X {editor_x:.2f}")
    row(f"idle CPU over {IDLE_SECONDS} s, X server included (% of a core)", f"{bare_idle:.2f}",
        f"{editor_idle:.2f}", f"{editor_idle / bare_idle:.2f}" if bare_idle else "-",
        "<= 1.5 %", editor_idle <= 1.5)

    for renderer in ("OpenGL", "Software"):
        root = bundle(renderer)
        try:
            ratio_row(f"start to first frame, {renderer} (ms)", interleaved(
                f"start {renderer}",
                lambda: values([FIRST_FRAME, BARE, "--renderer", renderer, "--mesh", SPHERE,
                                *size, "--background", "255", "0", "255", "--show"]),
                lambda: values([FIRST_FRAME, os.path.join(root, "tools", "material-editor")]),
                # One start varies by a tenth either way on a two-processor
                # machine; a start costs well under a second.
                "first_frame_ms", rounds=15), 1.1, 0)
        finally:
            shutil.rmtree(root, ignore_errors=True)

    folder = tempfile.mkdtemp(prefix="nq-textures-")
    try:
        for side in (256, 1024):
            apply_rows(folder, side)
    finally:
        shutil.rmtree(folder, ignore_errors=True)

    # A load is work done one step after another, in the bare program by one
    # thread, in the editor by its loader process and then by the engine. The
    # processors of a virtual machine need not be equally fast (on the machine
    # this was written on, the first does the same work in twice the time), so
    # both sides run on the same one: the row compares the work, not where the
    # scheduler happened to put each process.
    cpu = min(os.sched_getaffinity(0))
    folder = tempfile.mkdtemp(prefix="nq-meshes-")
    try:
        for label, rings in (("10k", 51), ("100k", 159)):
            path = os.path.join(folder, f"sphere_{label}.x")
            write_sphere(path, rings)
            # The median of many loads: one load of the smaller mesh takes
            # about a millisecond, which a passing hiccup would outweigh.
            loads = "3" if label == "100k" else "15"
            ratio_row(f"mesh load, {label} triangles, to a node (ms)", interleaved(
                f"mesh {label}",
                lambda: values([BARE, "--meshload", path, loads], cpu=cpu),
                lambda: values([PROBE, "--renderer", "OpenGL", "--meshload", path, loads], cpu=cpu),
                "meshload_ms", rounds=3 if label == "100k" else None), 1.5, 1)
    finally:
        shutil.rmtree(folder, ignore_errors=True)

    header = ("measure", "bare", "editor", "ratio", "goal", "met")
    widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(len(header))]
    print()
    for r in [header] + rows:
        print(" | ".join(str(v).ljust(w) for v, w in zip(r, widths)).rstrip())
    return 0


if __name__ == "__main__":
    sys.exit(main())
