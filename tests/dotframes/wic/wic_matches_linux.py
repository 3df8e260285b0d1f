"""dotframes.exe under wine against the Linux dotframes on the same files: PNG and GIF
pages (and their times in the MIDI file) byte for byte; BMP, TIFF and JPEG (in all
eight EXIF orientations) give the pages of the PNG of the same picture; a video, a
damaged picture and a non-ASCII path behave as on Linux.

Each Windows run goes through scripts/wine-run, which returns when dotframes.exe ends
(wine's background programs may hold the output of the run that started them), and one
wine program of the script's own runs throughout, so that the wine server does not shut
down between two runs: a run that starts while it shuts down is ended with exit status 1
and no word.

usage: wic_matches_linux.py LINUX_DOTFRAMES WINDOWS_DOTFRAMES_EXE"""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pictures  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
WINE_RUN = os.path.join(HERE, "..", "..", "..", "scripts", "wine-run")
# How long one conversion may take on a busy machine, Linux or Windows.
RUN_LIMIT = 120
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL: " + what, flush=True)


class Ended:
    """What a run that did not end in time is reported as: it failed, saying why."""

    def __init__(self, what):
        self.returncode = -1
        self.stdout = b""
        self.stderr = what.encode()


def run(command, cwd, env=None):
    try:
        return subprocess.run(command, cwd=cwd, capture_output=True, timeout=RUN_LIMIT + 30,
                              env=env)
    except subprocess.TimeoutExpired:
        return Ended("%s did not end within %d s" % (" ".join(command), RUN_LIMIT + 30))


def run_linux(args, cwd):
    return run([LINUX] + args, cwd)


def run_windows(args, cwd):
    # wine-run ends a program at the limit and says what was running then.
    env = dict(os.environ, LUMIPANE_WINE_LIMIT=str(RUN_LIMIT))
    return run([WINE_RUN, WINDOWS] + args, cwd, env)


def said(result):
    """A failed run's standard error, for a report."""
    text = result.stderr.decode(errors="replace").strip()
    return text or "(nothing on standard error)"


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def lcg(seed):
    state = seed
    while True:
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        yield state >> 16


def photo(width, height, seed, alpha=True):
    """Gradients with noise in every channel (alpha too), so each luminance and
    alpha rounding shows in a dithered page."""
    noise = lcg(seed)
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            r = (x * 255 // max(width - 1, 1) + next(noise) % 40) % 256
            g = (y * 255 // max(height - 1, 1) + next(noise) % 40) % 256
            b = ((x + y) * 4 + next(noise) % 60) % 256
            a = (next(noise) % 256) if alpha and (x + y) % 3 else 255
            row.append((r, g, b, a))
        rows.append(row)
    return rows


def grey(rows):
    return [[(r, r, r, a) for r, _, _, a in row] for row in rows]


def opaque(rows):
    return [[(r, g, b, 255) for r, g, b, _ in row] for row in rows]


def few_colours(rows):
    # 4 levels a channel, 2 of alpha: at most 128 palette entries.
    return [[(r & 0xC0, g & 0xC0, b & 0xC0, 255 if a > 127 else 0) for r, g, b, a in row]
            for row in rows]


runs = 0


def same_output(name, args, linux_input, windows_input, cwd, outputs=(".txt",)):
    """Both programs convert; their outputs and reports are the same bytes."""
    global runs
    for extension in outputs:
        runs += 1
        linux_out = "%s-%d-linux%s" % (name, runs, extension)
        windows_out = "%s-%d-windows%s" % (name, runs, extension)
        linux = run_linux(args + [linux_input, "-o", linux_out], cwd)
        windows = run_windows(args + [windows_input, "-o", windows_out], cwd)
        label = "%s %s (%s)" % (name, " ".join(args), extension)
        check(linux.returncode == 0, label + ": Linux exit %d: %s" %
              (linux.returncode, said(linux)))
        check(windows.returncode == 0, label + ": Windows exit %d: %s" %
              (windows.returncode, said(windows)))
        if linux.returncode or windows.returncode:
            continue
        check(read(os.path.join(cwd, linux_out)) == read(os.path.join(cwd, windows_out)),
              label + ": pages differ")
        check(linux.stdout.replace(linux_out.encode(), b"OUT") ==
              windows.stdout.replace(windows_out.encode(), b"OUT").replace(b"\r\n", b"\n"),
              label + ": reports differ")


def still_cases(cwd):
    picture = photo(37, 23, 1)
    # 16-bit levels: every low byte, so each rounding to 8 bits shows.
    noise = lcg(5)
    deep = [[tuple(v * 256 + next(noise) % 256 for v in p) for p in row] for row in picture]
    cases = [
        ("rgba", pictures.png(picture, 6)),
        ("rgb", pictures.png(opaque(picture), 2)),
        ("grey", pictures.png(grey(opaque(picture)), 0)),
        ("grey-alpha", pictures.png(grey(picture), 4)),
        ("palette", pictures.png(few_colours(picture), 3)),
        ("interlaced", pictures.png(picture, 6, interlaced=True)),
        ("deep-rgba", pictures.png(deep, 6, deep=True)),
        ("deep-grey", pictures.png(grey(opaque(deep)), 0, deep=True)),
    ]
    for name, data in cases:
        write(os.path.join(cwd, name + ".png"), data)
        for args in (["--dither", "floyd"], ["--fill", "--threshold", "auto", "--invert"]):
            same_output(name, args, name + ".png", name + ".png", cwd)

    # Lossless formats: the pages of the PNG of the same picture.
    solid = opaque(photo(40, 30, 2))
    write(os.path.join(cwd, "solid.png"), pictures.png(solid, 2))
    write(os.path.join(cwd, "solid.bmp"), pictures.bmp(solid))
    write(os.path.join(cwd, "solid.tif"), pictures.tiff(solid))
    for other in ("solid.bmp", "solid.tif"):
        same_output(other, ["--dither", "floyd", "--aspect", "square"], "solid.png", other, cwd,
                    outputs=(".txt",))


def transformed(grid, orientation):
    """The upright picture of `grid` stored with EXIF `orientation`."""
    h, w = len(grid), len(grid[0])
    get = {
        1: lambda x, y: grid[y][x],
        2: lambda x, y: grid[y][w - 1 - x],
        3: lambda x, y: grid[h - 1 - y][w - 1 - x],
        4: lambda x, y: grid[h - 1 - y][x],
        5: lambda x, y: grid[x][y],
        6: lambda x, y: grid[h - 1 - x][y],
        7: lambda x, y: grid[h - 1 - x][w - 1 - y],
        8: lambda x, y: grid[x][w - 1 - y],
    }[orientation]
    out_w, out_h = (h, w) if orientation >= 5 else (w, h)
    return [[get(x, y) for x in range(out_w)] for y in range(out_h)]


def jpeg_cases(cwd):
    """blocks.jpg: 16 x 16 flat blocks of 8 x 8 black or white pixels, which JPEG keeps
    within a level or two, so a mid threshold gives the blocks' page exactly."""
    noise = lcg(12345)
    grid = [[0 if next(noise) & 1 else 255 for _ in range(16)] for _ in range(16)]
    jpeg = read(os.path.join(HERE, "blocks.jpg"))
    for orientation in range(1, 9):
        upright = transformed(grid, orientation)
        pixels = [[(v, v, v, 255) for v in row for _ in range(8)] for row in upright
                  for _ in range(8)]
        png_name = "upright-%d.png" % orientation
        jpeg_name = "blocks-%d.jpg" % orientation
        write(os.path.join(cwd, png_name), pictures.png(pixels, 0))
        write(os.path.join(cwd, jpeg_name), pictures.with_exif_orientation(jpeg, orientation))
        same_output(jpeg_name, ["--threshold", "128"], png_name, jpeg_name, cwd,
                    outputs=(".txt",))


def gif_cases(cwd):
    colours = [(0, 0, 0), (255, 255, 255), (200, 40, 40), (30, 90, 220), (120, 120, 120)]
    noise = lcg(7)

    def block(w, h, choices):
        return [[choices[next(noise) % len(choices)] for _ in range(w)] for _ in range(h)]

    frames = [
        # The first frame covers the screen but for a border left to the background.
        dict(left=1, top=1, width=30, height=22, indices=block(30, 22, [0, 1, 4]), delay=4),
        # Drawn, then cleared to transparent: the next frame shows through the hole.
        dict(left=5, top=3, width=10, height=8, indices=block(10, 8, [2, 3]), disposal=2,
             delay=0),
        # Left in place (disposal 1), with transparent pixels that keep what is under.
        dict(left=12, top=10, width=12, height=9, indices=block(12, 9, [1, 3, 4]), disposal=1,
             transparent=3, delay=1),
        # Undone afterwards (disposal 3): the screen goes back to before it.
        dict(left=0, top=0, width=16, height=16, indices=block(16, 16, [0, 2]), disposal=3,
             delay=13),
        # A frame of its own colours, interlaced, with no disposal given.
        dict(left=8, top=6, width=14, height=11, indices=block(14, 11, [0, 1, 2, 3]),
             colours=[(250, 250, 0), (0, 60, 0), (90, 0, 90), (255, 128, 0)], interlaced=True,
             delay=25),
        # Another "restore previous" straight after, undoing itself in place.
        dict(left=8, top=6, width=14, height=11, indices=block(14, 11, [1, 4]), disposal=3,
             delay=7),
        # No graphics control at all: disposal 0 and the short delay.
        dict(left=20, top=2, width=8, height=20, indices=block(8, 20, [2, 4]), control=False),
        # Cleared again, then a last frame partly over the cleared area.
        dict(left=2, top=12, width=20, height=10, indices=block(20, 10, [1, 2]), disposal=2,
             delay=30),
        dict(left=10, top=14, width=6, height=6, indices=block(6, 6, [0]), delay=50),
    ]
    write(os.path.join(cwd, "disposals.gif"), pictures.gif(32, 24, colours, frames))
    for args in (["--dither", "floyd", "--aspect", "square"], ["--threshold", "100"],
                 ["--dither", "bayer", "--steady", "8"]):
        same_output("disposals", args, "disposals.gif", "disposals.gif", cwd,
                    outputs=(".txt", ".mid"))
    same_output("disposals-max-fps", ["--max-fps", "5", "--format", "y"], "disposals.gif",
                "disposals.gif", cwd, outputs=(".mid",))


def mangled_cases(cwd):
    """Bytes changed or cut in every format: an answer (exit 0 or 1), never a crash."""
    noise = lcg(99)
    sources = ["rgba.png", "palette.png", "solid.bmp", "solid.tif", "blocks-6.jpg",
               "disposals.gif"]
    for source in sources:
        data = read(os.path.join(cwd, source))
        for variant in range(6):
            mangled = bytearray(data)
            if variant == 5:
                mangled = mangled[:len(mangled) * 2 // 3]
            else:
                for _ in range(1 + variant * 3):
                    at = 8 + next(noise) % (len(mangled) - 8)
                    mangled[at] = next(noise) % 256
            name = "mangled-%d-%s" % (variant, source)
            write(os.path.join(cwd, name), bytes(mangled))
            result = run_windows([name, "-o", name + ".txt"], cwd)
            check(result.returncode in (0, 1), "%s: exit %d: %s" %
                  (name, result.returncode, said(result)))
            if result.returncode == 1:
                # A failure always says why, on one line naming the file.
                lines = result.stderr.decode(errors="replace").strip().splitlines()
                check(len(lines) == 1 and lines[0].startswith("dotframes: " + name),
                      "%s: exit 1 with %r" % (name, lines))
                check(not os.path.exists(os.path.join(cwd, name + ".txt")),
                      name + ": output left after a failure")


def behaviour_cases(cwd):
    help_text = run_windows(["--help"], cwd)
    check(help_text.returncode == 0 and
          help_text.stdout.replace(b"\r\n", b"\n") == run_linux(["--help"], cwd).stdout,
          "--help: not the Linux text (exit %d)" % help_text.returncode)

    # A video: one line that says Windows cannot read it yet, exit 1, no output.
    write(os.path.join(cwd, "clip.mp4"), b"\0\0\0\x18ftypisom\0\0\x02\0isomiso2" + b"\0" * 64)
    video = run_windows(["clip.mp4", "-o", "clip.mid"], cwd)
    lines = video.stderr.decode(errors="replace").strip().splitlines()
    check(video.returncode == 1 and len(lines) == 1 and "clip.mp4" in lines[0] and
          "video is not yet supported on Windows" in lines[0],
          "video: %d %r" % (video.returncode, lines))
    check(not os.path.exists(os.path.join(cwd, "clip.mid")), "video: an output was written")

    # A damaged picture leaves an earlier output as it was.
    whole = pictures.png(photo(20, 20, 3), 6)
    write(os.path.join(cwd, "cut.png"), whole[:len(whole) // 2])
    write(os.path.join(cwd, "kept.mid"), b"earlier")
    for name in ("cut.png", "solid.tif"):
        if name == "solid.tif":
            write(os.path.join(cwd, "cut.tif"), read(os.path.join(cwd, name))[:60])
            name = "cut.tif"
        damaged = run_windows([name, "-o", "kept.mid", "--force"], cwd)
        lines = damaged.stderr.decode(errors="replace").strip().splitlines()
        check(damaged.returncode == 1 and len(lines) == 1 and name in lines[0],
              "%s: %d %r" % (name, damaged.returncode, lines))
        check(read(os.path.join(cwd, "kept.mid")) == b"earlier", name + ": earlier output lost")

    # Names outside every code page, in and out.
    name = "bild-\u00e4\u65e5\u672c"
    write(os.path.join(cwd, name + ".png"), read(os.path.join(cwd, "rgba.png")))
    wide = run_windows([name + ".png", "-o", name + ".txt"], cwd)
    linux = run_linux(["rgba.png", "-o", "wide-linux.txt"], cwd)
    check(wide.returncode == 0 and linux.returncode == 0 and
          read(os.path.join(cwd, name + ".txt")) == read(os.path.join(cwd, "wide-linux.txt")),
          "non-ASCII path: exit %d %r" % (wide.returncode, wide.stderr))


def start_keeper():
    """A wine program that waits on its input until the script ends: while it runs, the
    wine server has a program and stays, with the background programs it started, which
    hold none of our pipes."""
    return subprocess.Popen(["wine", "cmd.exe"], stdin=subprocess.PIPE,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def stop_keeper(keeper):
    keeper.stdin.close()
    try:
        keeper.wait(RUN_LIMIT)
    except subprocess.TimeoutExpired:
        print("the waiting wine cmd.exe had not ended %d s after its input closed; ended it"
              % RUN_LIMIT, flush=True)
        keeper.kill()
        keeper.wait()


if __name__ == "__main__":
    LINUX, WINDOWS = sys.argv[1], sys.argv[2]
    keeper = start_keeper()
    # The first run waits for the server and its background programs to start.
    first = run_windows(["--version"], HERE)
    check(first.returncode == 0, "dotframes.exe --version: exit %d: %s" %
          (first.returncode, said(first)))
    if keeper.poll() is not None:  # it started as an earlier server shut down
        keeper = start_keeper()
    try:
        with tempfile.TemporaryDirectory() as scratch:
            still_cases(scratch)
            jpeg_cases(scratch)
            gif_cases(scratch)
            behaviour_cases(scratch)
            mangled_cases(scratch)
    finally:
        stop_keeper(keeper)
    print("%d failure(s) in %d comparisons" % (len(failures), runs))
    sys.exit(1 if failures else 0)
