"""The editor against the bare reference program, one row per goal.

    python3 bench/table.py BUILD_DIR [--quick]

Runs under an X display (make bench gives it a virtual one of its own). Every
measure runs the bare program (bench/reference/BareMain.cpp) and the editor
(bench/reference/EditorProbe.cpp: the editor in-process, driven through its
main loop) in turns, several rounds, each round a fresh process of each, and
takes the median of each side and of the per-round ratios, so that a load
that comes and goes on the machine weighs on both sides alike. Large pictures
and meshes are written on the spot (nq_large_files). Ends by printing the
table, measure | bare | editor | ratio | goal | met, and below it how each
row is taken.
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
QUICK = "--quick" in sys.argv
DIST = os.path.join(BUILD, "dist")
TOOLS = os.path.join(BUILD, "bench", "reference")
BARE = os.path.join(TOOLS, "nq_bare")
PROBE = os.path.join(TOOLS, "nq_editor_probe")
FIRST_FRAME = os.path.join(TOOLS, "nq_first_frame")
LARGE = os.path.join(TOOLS, "nq_large_files")
NQMAT = os.path.join(DIST, "tools", "nqmat")
SPHERE = os.path.join(DIST, "media", "meshes", "sphere.x")
IDLE_SECONDS = 5 if QUICK else 30
# The bare program's child window: the editor's preview panel's size (main).
SIZE = []

rows = []
notes = []


def log(text):
    print(text, file=sys.stderr, flush=True)


def values(args, timeout=600):
    """Runs a measuring program and reads its "name value" lines."""
    out = subprocess.run(args, capture_output=True, text=True, timeout=timeout)
    if out.returncode != 0:
        raise RuntimeError(f"{os.path.basename(args[0])} failed ({out.returncode}): "
                           f"{out.stderr.strip()[-300:]}")
    found = {}
    for line in out.stdout.splitlines():
        parts = line.split()
        if len(parts) >= 2:
            found[parts[0]] = [float(p) for p in parts[1:]] if len(parts) > 2 else float(parts[1])
    return found


def interleaved(what, bare_run, editor_run, keys, rounds):
    """Rounds of bare and editor in turns (the first to run alternates). For
    each key: the medians of both sides and of the per-round ratios. Also the
    largest value of each side per key, and every round's values."""
    if QUICK:
        rounds = min(rounds, 2)
    got = {"bare": [], "editor": []}
    for r in range(rounds):
        runs = [("bare", bare_run), ("editor", editor_run)]
        if r % 2:
            runs.reverse()
        for side, run in runs:
            got[side].append(run())
        log(f"  {what} round {r + 1}: " + "; ".join(
            f"{k} bare {got['bare'][-1][k]:.2f} editor {got['editor'][-1][k]:.2f}" for k in keys))
    result = {}
    for k in keys:
        b = [v[k] for v in got["bare"]]
        e = [v[k] for v in got["editor"]]
        ratios = [y / x if x else float("inf") for x, y in zip(b, e)]
        result[k] = (statistics.median(b), statistics.median(e), statistics.median(ratios),
                     max(b), max(e))
    return result


def row(measure, bare, editor, ratio, goal, met, note):
    rows.append((measure, bare, editor, ratio, goal,
                 "-" if met is None else "yes" if met else "no"))
    notes.append((measure, note))


def ratio_row(measure, result, limit, note, digits=1):
    bare, editor, ratio = result[:3]
    row(measure, f"{bare:.{digits}f}", f"{editor:.{digits}f}", f"{ratio:.2f}",
        f"<= {limit} x bare" if limit else "none", ratio <= limit if limit else None, note)


def failed_row(measure, goal, error, note):
    log(f"  {measure}: {error}")
    row(measure, "-", "-", "-", goal, False, f"{note} Not measured: {error}")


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


# -- the measures -------------------------------------------------------------------

# Meshes: name, slices, stacks (2 * slices * (stacks - 1) triangles).
MESHES = (("10k", 100, 51), ("100k", 250, 201), ("1M", 1000, 501))
# Irrlicht's .x reader keeps 16-bit indices: the bare program's mesh of a
# million triangles (half a million vertices) is not the file's sphere.
BROKEN_IN_BARE = (" The bare program does not show this mesh right: Irrlicht's .x reader cuts "
                  "its indices to 16 bits, and its triangles join vertices from all over the "
                  "sphere (a flat sliver is drawn); the editor keeps the whole indices.")
# So the frames of a million triangles are drawn from the same sphere as a
# PLY file, which Irrlicht's reader gives 32-bit indices: both sides draw it.
FRAME_PLY = (" The mesh is the same sphere as a binary PLY file: Irrlicht's .x reader cuts "
             "the indices of a mesh this large to 16 bits (the bare program would draw a "
             "sliver), its PLY reader keeps them whole, so both sides draw the sphere.")
# Rounds per size: a fresh process of each side per round; fewer for the
# large files, whose runs take seconds.
ROUNDS = {"4k": 7, "10k": 5, "100k": 3, "1M": 2, 1024: 5, 2048: 3, 4096: 2}
# Frames per run: wheel events, each drawn.
FRAMES = {"4k": 200, "100k": 40, "1M": 8}


def write_files(folder):
    """The meshes and pictures the rows load, written once per run."""
    log("writing the large files")
    os.symlink(SPHERE, os.path.join(folder, "sample.x"))
    for label, slices, stacks in MESHES:
        values([LARGE, "sphere", os.path.join(folder, f"sphere_{label}.x"), str(slices),
                str(stacks)])
        if label == "1M":
            values([LARGE, "sphere", os.path.join(folder, "sphere_1M.ply"), str(slices),
                    str(stacks)])
    for side in (1024, 2048, 4096):
        for kind, ext in (("png", "png"), ("jpeg", "jpg")):
            first = os.path.join(folder, f"layer0_{side}.{ext}")
            values([LARGE, kind, first, str(side)])
            shutil.copy(first, os.path.join(folder, f"layer1_{side}.{ext}"))
    # Twenty pairs of 2048^2 pictures, and the two files the editor has in use.
    for i in range(20):
        for layer in "ab":
            shutil.copy(os.path.join(folder, "layer0_2048.png"),
                        os.path.join(folder, f"{layer}{i}.png"))
    for name in ("layer0.png", "layer1.png"):
        shutil.copy(os.path.join(folder, "layer0_1024.png"), os.path.join(folder, name))
    # Written back now, rather than by the system during the first rows.
    os.sync()


def frame_rows(folder, size):
    for renderer in ("OpenGL", "Software"):
        for label in ("4k", "100k", "1M"):
            name = f"frame, {label} triangles, {renderer} (ms)"
            limit = 1.3 if renderer == "OpenGL" and label == "4k" else 1.1
            file = f"sphere_{label}.ply" if label == "1M" else f"sphere_{label}.x"
            mesh = SPHERE if label == "4k" else os.path.join(folder, file)
            editor_mesh = ["--mesh", file] if label != "4k" else []
            count = str(FRAMES[label] // (2 if renderer == "Software" else 1))
            note = (f"median time from a posted wheel event (zoom in and out in turns) to its "
                    f"frame drawn, {count} events per run, {ROUNDS[label]} runs per side; the "
                    f"editor's event goes through its main loop (EditorApp::Update) as the "
                    f"user's does; the bare program's through Qt's event loop to its paint.")
            if label == "1M":
                note += FRAME_PLY
            try:
                ratio_row(name, interleaved(
                    f"frame {label} {renderer}",
                    lambda: values([BARE, "--renderer", renderer, "--mesh", mesh, *size,
                                    "--frames", count]),
                    lambda: values([PROBE, "--renderer", renderer, "--folder", folder,
                                    *editor_mesh, "--frames", count]),
                    ["frame_ms"], ROUNDS[label])["frame_ms"], limit, note, 2)
            except (RuntimeError, subprocess.TimeoutExpired) as e:
                failed_row(name, f"<= {limit} x bare", e, note)


def mesh_rows(folder, stalls):
    for label, _, _ in MESHES:
        path = os.path.join(folder, f"sphere_{label}.x")
        first = f"mesh first load, {label} triangles (ms)"
        warm = f"mesh warm load, {label} triangles (ms)"
        note = (f"the mesh shown in place of the sample sphere, from the change to the "
                f"first frame that shows it, in a fresh process, {ROUNDS[label]} runs per side; "
                f"the editor's mesh setting changed as the options dialog changes it as it "
                f"closes, the main window's activation the next event, then its main loop run; the bare program loads with Irrlicht's getMesh in its own thread.")
        warm_note = ("the same file shown again after the sample sphere, in the same process "
                     "(the bare program's Irrlicht mesh cache answers; the editor reads again).")
        if label == "1M":
            note += BROKEN_IN_BARE
        try:
            got = interleaved(
                f"mesh {label}",
                lambda: values([BARE, "--mesh", SPHERE, *SIZE, "--load", path]),
                lambda: values([PROBE, "--renderer", "OpenGL", "--folder", folder,
                                "--load", f"sphere_{label}.x", "sample.x"]),
                ["first_ms", "warm_ms", "stall_ms"], ROUNDS[label])
            ratio_row(first, got["first_ms"], 1.2, note)
            ratio_row(warm, got["warm_ms"], None, warm_note)
            stalls.append((f"mesh {label}", got["stall_ms"][3], got["stall_ms"][4]))
        except (RuntimeError, subprocess.TimeoutExpired) as e:
            failed_row(first, "<= 1.2 x bare", e, note)


def apply_rows(folder, stalls):
    for side in (1024, 2048, 4096):
        for kind, ext in (("PNG", "png"), ("JPEG", "jpg")):
            names = [f"layer0_{side}.{ext}", f"layer1_{side}.{ext}"]
            name = f"first Apply, two changed {side}^2 {kind} textures (ms)"
            note = (f"two {side}^2 8-bit {kind} files new to the process put on the sample "
                    f"sphere's material, from the edit to the first frame that shows both, "
                    f"{ROUNDS[side]} runs per side; the editor's edit ends in MaterialData::Apply "
                    f"and its main loop runs on while the files load; the bare program loads "
                    f"both with Irrlicht's getTexture in its own thread.")
            try:
                got = interleaved(
                    f"apply {side} {kind}",
                    lambda: values([BARE, "--mesh", SPHERE, *SIZE, "--apply",
                                    *(os.path.join(folder, n) for n in names)]),
                    lambda: values([PROBE, "--renderer", "OpenGL", "--folder", folder,
                                    "--apply", *names]),
                    ["apply_ms", "stall_ms"], ROUNDS[side])
                ratio_row(name, got["apply_ms"], 0.7, note)
                stalls.append((f"Apply {side}^2 {kind}", got["stall_ms"][3], got["stall_ms"][4]))
            except (RuntimeError, subprocess.TimeoutExpired) as e:
                failed_row(name, "<= 0.7 x bare", e, note)


def stall_row(stalls):
    name = "longest main-loop stall during the load rows (ms)"
    note = ("the longest time between two passes of the event loop during a first load or "
            "Apply above, over all their runs; the bare program waits for its loads inside one "
            "pass, so its figure is its longest load.")
    if not stalls:
        row(name, "-", "-", "-", "<= 100 ms", False, note + " Not measured: no load row ran.")
        return
    bare = max(s[1] for s in stalls)
    worst = max(stalls, key=lambda s: s[2])
    row(name, f"{bare:.1f}", f"{worst[2]:.1f}", f"{worst[2] / bare:.2f}" if bare else "-",
        "<= 100 ms", worst[2] <= 100.0, note + f" The editor's longest: {worst[0]}.")


def idle_row(size):
    log("idle CPU")
    name = f"idle CPU over {IDLE_SECONDS} s, X server included (% of a core)"
    note = ("processor time of the program and of the X server while the window sits "
            "shown and untouched, the editor with its default renderer and its 60 Hz tick; "
            "the bare program draws on expose only.")
    root = bundle("Direct3D9", "180 180 180")
    try:
        bare_own, bare_x = idle_percent([BARE, "--mesh", SPHERE, *size, "--show"])
        editor_own, editor_x = idle_percent([os.path.join(root, "tools", "material-editor")])
    finally:
        shutil.rmtree(root, ignore_errors=True)
    bare_idle, editor_idle = bare_own + bare_x, editor_own + editor_x
    log(f"  idle: bare {bare_own:.2f} + X {bare_x:.2f}, editor {editor_own:.2f} + X {editor_x:.2f}")
    row(name, f"{bare_idle:.2f}", f"{editor_idle:.2f}",
        f"{editor_idle / bare_idle:.2f}" if bare_idle else "-", "<= 1.5 %", editor_idle <= 1.5,
        note)


def start_rows(size):
    for renderer in ("OpenGL", "Software"):
        name = f"start to first correct frame, {renderer} (ms)"
        note = ("from the program's launch to the first time the screen shows its preview: "
                "a large area of the magenta background with the sphere drawn in its middle "
                "(nq_first_frame watches the screen); the editor is the bundled program with "
                "a settings file choosing the renderer and background; 9 runs per side.")
        root = bundle(renderer)
        try:
            ratio_row(name, interleaved(
                f"start {renderer}",
                lambda: values([FIRST_FRAME, BARE, "--renderer", renderer, "--mesh", SPHERE,
                                *size, "--background", "255", "0", "255", "--show"]),
                lambda: values([FIRST_FRAME, os.path.join(root, "tools", "material-editor")]),
                ["first_frame_ms"], 9)["first_frame_ms"], 1.1, note, 0)
        except (RuntimeError, subprocess.TimeoutExpired) as e:
            failed_row(name, "<= 1.1 x bare", e, note)
        finally:
            shutil.rmtree(root, ignore_errors=True)


def memory_row(folder):
    log("memory after 20 changed pairs")
    name = "resident memory after 20 changed 2048^2 PNG pairs (MiB)"
    note = ("one run per side: the bare program puts 20 different pairs of files on the "
            "sphere in turn, each in place of the last (freed); the editor has two files in "
            "use that are written over 20 times (40 new versions), each time applied and "
            "shown; the editor's figure includes its loader processes.")
    try:
        bare = values([BARE, "--mesh", SPHERE, *SIZE, "--switch", folder, "20"])["rss_mib"]
        editor = values([PROBE, "--renderer", "OpenGL", "--folder", folder, "--switch",
                         "20"])["rss_mib"]
        log(f"  memory: bare {bare:.1f} editor {editor:.1f}")
        ratio_row(name, (bare, editor, editor / bare), 1.1, note)
    except (RuntimeError, subprocess.TimeoutExpired) as e:
        failed_row(name, "<= 1.1 x bare", e, note)


def nqmat_rows():
    """The command-line tool's render at 256 px: no bare counterpart, a goal of its own."""
    log("nqmat render")
    materials = sorted(os.path.join(DIST, "media", "materials", f)
                       for f in os.listdir(os.path.join(DIST, "media", "materials"))
                       if f.endswith(".mat"))
    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    out = tempfile.mkdtemp(prefix="nq-table-nqmat-")

    def timed(args):
        start = time.perf_counter()
        ran = subprocess.run([NQMAT, "render", *args, "--size", "256"], env=env,
                             capture_output=True, text=True, timeout=120)
        if ran.returncode != 0:
            raise RuntimeError(f"nqmat failed ({ran.returncode}): {ran.stderr.strip()[-300:]}")
        return (time.perf_counter() - start) * 1000

    runs = 3 if QUICK else 9
    one = "nqmat render, one material at 256 px, whole run (ms)"
    one_note = ("a run of the bundle's nqmat without a display: start, engine and loader up, "
                "the material and its textures read, one software frame, the PNG written; "
                f"brick_wall.mat, {runs} runs, the median; nothing bare to compare with.")
    each = "nqmat render, each of the sample materials at 256 px in one run (ms)"
    each_note = (f"one run over the {len(materials)} sample materials into a folder, divided "
                 f"by their number; {runs} runs, the median.")
    try:
        single = statistics.median(
            timed([os.path.join(DIST, "media", "materials", "brick_wall.mat"), "-o",
                   os.path.join(out, "one.png")]) for _ in range(runs))
        log(f"  one material: {single:.1f} ms")
        row(one, "-", f"{single:.1f}", "-", "<= 500 ms", single <= 500, one_note)
        batch = statistics.median(timed([*materials, "-o", out + "/"]) / len(materials)
                                  for _ in range(runs))
        log(f"  each of {len(materials)}: {batch:.1f} ms")
        row(each, "-", f"{batch:.1f}", "-", "<= 250 ms", batch <= 250, each_note)
    except (RuntimeError, subprocess.TimeoutExpired) as e:
        failed_row(one, "<= 500 ms", e, one_note)
    finally:
        shutil.rmtree(out, ignore_errors=True)


def main():
    for program in (BARE, PROBE, FIRST_FRAME, LARGE, NQMAT):
        if not os.access(program, os.X_OK):
            sys.exit(f"{program} is missing: build the benchmarks first")
    width, height = (int(v) for v in values([PROBE, "--renderer", "OpenGL", "--panel"])["panel"])
    size = ["--size", str(width), str(height)]
    SIZE.extend(size)
    log(f"preview panel {width} x {height}")
    start_load = ", ".join(f"{v:.1f}" for v in os.getloadavg())
    folder = tempfile.mkdtemp(prefix="nq-table-files-")
    stalls = []
    try:
        write_files(folder)
        frame_rows(folder, size)
        mesh_rows(folder, stalls)
        apply_rows(folder, stalls)
        stall_row(stalls)
        idle_row(size)
        start_rows(size)
        memory_row(folder)
        nqmat_rows()
    finally:
        shutil.rmtree(folder, ignore_errors=True)

    header = ("measure", "bare", "editor", "ratio", "goal", "met")
    widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(len(header))]
    print()
    for r in [header] + rows:
        print(" | ".join(str(v).ljust(w) for v, w in zip(r, widths)).rstrip())
    load = ", ".join(f"{v:.1f}" for v in os.getloadavg())
    print(f"\nLoad average (1, 5, 15 min) at the start: {start_load}; at the end: {load}; "
          f"on {os.cpu_count()} processors; with other work running, a row's figures move "
          "by a quarter or more, and the goals that count on a free second processor "
          "(two layers decoded at once) are out of reach.")
    print("\nHow each row is taken (figures are medians; noisy on a shared machine):")
    for measure, note in notes:
        print(f"- {measure}: {note}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
