#!/usr/bin/env python3
"""What the chart tells in words, read back from the screen: the tooltip of a band gives the
entry's exact size in bytes and the up bar's the folder's total; a label too long for its
column keeps its size and stays inside the column; a name holding a right-to-left override
is drawn with the override as a visible escape, not obeyed. Text is read from screenshots
with tesseract (a crop, grey, enlarged); every check also has a pixel side that needs no
reading."""

import os
import subprocess
import sys
import tempfile

from desktop import check, run_tests, wait_passing, wait_until
from test_scan_road import CHART_H, COLUMN_W, MainWindow

KEY = "[HKEY_CURRENT_USER\\Software\\Halvardyn\\Ombrelith\\Default]"
# 255 bytes, the longest name a Linux file system keeps; words, which tesseract reads well.
LONG_NAME = ("quarterly-report-" * 15)[:251] + ".dat"
RTL_NAME = "rtl_\u202eevil.txt"
# name, size: the listing order decides the bands' order, so the checks look each band up.
FILES = [("data.bin", 1234567), (LONG_NAME, 2621440), (RTL_NAME, 225280)]


def make_fixture(root):
    folder = os.path.join(root, "F")
    os.makedirs(folder)
    for name, size in FILES:
        with open(os.path.join(folder, name), "wb") as f:
            f.truncate(size)
    return folder


def bands(folder):
    """(name, top, height) of each drawn band of the folder's first column."""
    total = sum(size for _, size in FILES)
    out, offset = [], 0
    for name in os.listdir(folder):
        h = os.lstat(os.path.join(folder, name)).st_size / total * CHART_H
        if h > 4.0:
            out.append((name, offset, int(h)))
            offset += int(h)
    return out


def read_text(desktop, shot, x, y, width, height, label, dark_background, lines=1):
    """The text tesseract reads in a part of a screenshot (grey, enlarged four times)."""
    base = os.path.join(desktop.artefacts, f"{desktop.name}-ocr-{label}")
    steps = ["-crop", f"{width}x{height}+{x}+{y}", "+repage", "-colorspace", "gray"]
    if dark_background:
        steps.append("-negate")
    subprocess.run(["convert", shot.path.replace(".ppm", ".png"), *steps, "-resize", "400%",
                    base + ".png"], check=True, timeout=60)
    out = subprocess.run(["tesseract", base + ".png", "-", "--psm", "7" if lines == 1 else "6"], capture_output=True,
                         text=True, timeout=120)
    return out.stdout


def open_fixture(d, exe, extra_env=None):
    """Starts the program with the fixture remembered, scans it through File > Open and OK,
    and returns the fixture and the main window once the chart is shown."""
    work = tempfile.mkdtemp(dir=d.tmp)
    folder = make_fixture(work)
    settings = os.path.join(d.home, ".config", "Halvardyn")
    os.makedirs(settings, exist_ok=True)
    with open(os.path.join(settings, "Ombrelith.reg"), "w", encoding="utf-8") as f:
        f.write("REGEDIT4\n\n" + KEY + "\n" + f'"Path"="{folder}"\n')
    d.start([exe], cwd=work, extra_env=extra_env)
    win = MainWindow(d, d.wait_window("^Ombrelith$"))
    d.menu_command(win.w, ["alt+f", "o"], lambda: d.windows("^Select Folder$"), "Select Folder")
    dialog = d.wait_window("^Select Folder$")
    d.key(dialog, "Return")
    d.wait_no_window("^Select Folder$")
    win.wait_title("Ombrelith ... " + folder + "/")
    return folder, win


def hover(d, win, x, y, label, expected):
    """Rests the pointer on chart point (x, y) until the tooltip shows `expected`."""
    sx, sy = win.chart_point(x, y)

    def shown():
        d.xdotool("mousemove", "--sync", sx + 1, sy)  # a move wakes the tip up again
        d.xdotool("mousemove", "--sync", sx, sy)
        shot = d.screenshot(label)
        text = read_text(d, shot, 0, sy + 4, shot.width, 90, label, False, lines=3)
        check(all(e in text for e in expected), f"tooltip at {x},{y} reads {text!r}")
        return text
    return wait_passing(shown, 60, interval=1.0)


def test_tooltips_give_exact_sizes(new_desktop, exe):
    with new_desktop() as d:
        folder, win = open_fixture(d, exe)
        data = [b for b in bands(folder) if b[0] == "data.bin"][0]
        hover(d, win, 100, data[1] + data[2] // 2, "tip-data",
              ["data.bin", "1,234,567 bytes", "30.2%"])
        hover(d, win, 10, 200, "tip-up-bar", ["Total: 4,081,287 bytes"])


def test_keys_reach_the_tooltips(new_desktop, exe):
    """Without the mouse: a click gives the chart the keyboard focus (on the up bar of the
    shown folder, which has no parent, it does nothing else), the pointer leaves, and the
    arrow keys walk the bands, each showing its tooltip."""
    with new_desktop() as d:
        folder, win = open_fixture(d, exe)
        win.press(10, 200)
        ox, oy = win.origin
        d.xdotool("mousemove", "--sync", ox + 300, oy - 20)  # the toolbar, right of its buttons
        order = bands(folder)
        sizes = dict(FILES)
        for i, (name, top, h) in enumerate(order):
            exact = f"{sizes[name]:,} bytes"
            d.xdotool("key", "--clearmodifiers", "Down")  # onto band i (at first: band 0)
            tries = []

            def shown():
                if tries:  # the tip may have timed out: away and back shows it again
                    d.xdotool("key", "--clearmodifiers", *(["Up"] if i == 0 else ["Up", "Down"]))
                tries.append(1)
                shot = d.screenshot(f"key-tip-{i}")
                _, sy = win.chart_point(20 + COLUMN_W // 2, top + h // 2)
                # The tip may sit anywhere along the screen's width, moved to fit it.
                text = read_text(d, shot, 0, sy + 4, shot.width, 90, f"key-tip-{i}", False,
                                 lines=3)
                check(exact in text, f"after {i + 1} Down the tooltip reads {text!r}, not {exact}")
            wait_passing(shown, 60, interval=1.0)


def test_labels_keep_size_and_show_escapes(new_desktop, exe):
    with new_desktop() as d:
        folder, win = open_fixture(d, exe)
        ox, oy = win.origin
        shot = d.wait_shot("labels", lambda s: None)
        for name, top, h in bands(folder):
            y = oy + top + h // 2 - 5  # the label's top
            # Nothing of a label reaches the next column, which stays black beside a file.
            stray = shot.count_like(lambda p: p != (0, 0, 0), ox + 20 + COLUMN_W + 1, y,
                                    ox + 20 + 2 * COLUMN_W - 1, y + 12)
            check(stray == 0, f"{stray} pixels of the label of {name!r} lie in the next column")
            text = read_text(d, shot, ox + 21, y - 2, COLUMN_W - 2, 17, f"label-{top}", True)
            if name == LONG_NAME:
                check("2.5M" in text, f"the long name's label reads {text!r}, without its size")
            if name == RTL_NAME:
                check("202E" in text and "evil" in text and "220K" in text,
                      f"the override's label reads {text!r}, not rtl_<U+202E>evil.txt : 220K")


if __name__ == "__main__":
    run_tests([test_tooltips_give_exact_sizes, test_keys_reach_the_tooltips,
               test_labels_keep_size_and_show_escapes], sys.argv)
