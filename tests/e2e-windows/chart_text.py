#!/usr/bin/env python3
"""The Windows program's chart in words, read from the screen of the X display it runs on
(DISPLAY): tooltips on the bands and on the up bar give exact sizes in bytes; a label too long
for its column keeps its size and stays inside the column; a name holding a right-to-left
override shows the override as "<U+202E>". The program shows the chart of the fixture that
tests/e2e-windows/run made (data.bin 1,234,567 bytes, a 255-byte name of 2.5 MiB and
rtl_<U+202E>evil.txt of 220 KiB) with its chart's top-left corner at screen (CX, CY); the
arrow keys show the same tooltips. The
listing order under Wine is not known here, so the bands are found from their outlines.
Usage: chart_text.py CX CY ARTIFACT_FOLDER"""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from desktop import Screenshot, check  # noqa: E402

AQUA, BLACK = (0, 255, 255), (0, 0, 0)
COLUMN_W, CHART_H = 169, 490


def xdotool(*args):
    subprocess.run(["xdotool", *map(str, args)], check=True, timeout=30)


def shoot(artifacts, label):
    base = os.path.join(artifacts, label)
    subprocess.run(["import", "-window", "root", "-depth", "8", base + ".ppm"], check=True,
                   timeout=60)
    subprocess.run(["convert", base + ".ppm", base + ".png"], check=True, timeout=60)
    return Screenshot(base + ".ppm")


def read_text(shot, x, y, width, height, label, dark_background, lines=1):
    """The text tesseract reads in a part of a screenshot (grey, enlarged four times)."""
    base = os.path.join(os.path.dirname(shot.path), "ocr-" + label)
    steps = ["-crop", f"{width}x{height}+{x}+{y}", "+repage", "-colorspace", "gray"]
    if dark_background:
        steps.append("-negate")
    subprocess.run(["convert", shot.path, *steps, "-resize", "400%", base + ".png"], check=True,
                   timeout=60)
    return subprocess.run(["tesseract", base + ".png", "-", "--psm", "7" if lines == 1 else "6"],
                          capture_output=True, text=True, timeout=120).stdout


def bands(shot, cx, cy):
    """(top, height) of each band of the first column: an outline row is aqua all across."""
    rows = [y for y in range(CHART_H)
            if all(shot.pixel(cx + x, cy + y) == AQUA for x in range(25, 180, 5))]
    out = []
    for top, bottom in zip(rows, rows[1:]):
        if bottom - top > 12:  # a band's top row, then its bottom row
            out.append((top, bottom - top + 1))
    return out


def tooltip(cx, cy, x, y, artifacts, label, expected):
    """Rests the pointer on chart point (x, y) until the tip holds every text of `expected`
    (60 seconds at most); returns what it read last."""
    sx, sy = cx + x, cy + y
    deadline = time.monotonic() + 60
    while True:
        xdotool("mousemove", "--sync", sx + 1, sy)
        xdotool("mousemove", "--sync", sx, sy)
        time.sleep(1.5)  # pacing only: the tip shows after the system's delay
        shot = shoot(artifacts, label)
        text = read_text(shot, max(sx - 40, 0), sy + 4, 600, 90, label, False, lines=3)
        if all(e in text for e in expected) or time.monotonic() > deadline:
            return text


def main():
    cx, cy, artifacts = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    xdotool("mousemove", "--sync", cx + 300, cy + 600)  # off the chart: no tip
    shot = shoot(artifacts, "chart-text")
    found = bands(shot, cx, cy)
    check(len(found) == 3, f"{len(found)} bands in the first column, not 3: {found}")
    labels = []
    for top, h in found:
        y = cy + top + h // 2 - 5
        stray = shot.count_like(lambda p: p != BLACK, cx + 20 + COLUMN_W + 1, y,
                                cx + 20 + 2 * COLUMN_W - 1, y + 12)
        check(stray == 0, f"{stray} pixels of the label at y {top} lie in the next column")
        labels.append(read_text(shot, cx + 21, y - 2, COLUMN_W - 2, 17, f"label-{top}", True))
    check(any("2.5M" in t and "quarterly" in t for t in labels),
          f"no label of the long name keeps its size 2.5M: {labels}")
    check(any("202E" in t and "evil" in t and "220K" in t for t in labels),
          f"no label shows rtl_<U+202E>evil.txt : 220K: {labels}")
    print("e2e-windows: ok: labels keep their size and show the override as <U+202E>")

    tips = [tooltip(cx, cy, 100, top + h // 2, artifacts, f"tip-{top}", ["bytes"])
            for top, h in found]
    check(any("1,234,567 bytes" in t and "30.2% of text" in t for t in tips),
          f"no band's tooltip gives data.bin's 1,234,567 bytes: {tips}")
    up = tooltip(cx, cy, 10, 200, artifacts, "tip-up-bar", ["4,081,287 bytes"])
    check("Total: 4,081,287 bytes" in up, f"the up bar's tooltip reads {up!r}")
    print("e2e-windows: ok: tooltips give exact sizes in bytes")

    # Without the mouse: a click on the up bar gives the chart the focus (the folder shown has
    # no parent, so it does nothing else), the pointer leaves, and Down shows the first band's
    # tip, whose size the band's height tells.
    sizes = [1234567, 2621440, 225280]
    top, h = found[0]
    size = min(sizes, key=lambda s: abs(s / sum(sizes) * CHART_H - h))
    xdotool("mousemove", "--sync", cx + 10, cy + 200, "click", 1)
    xdotool("mousemove", "--sync", cx + 300, cy - 20)
    deadline = time.monotonic() + 60
    while True:
        xdotool("key", "--clearmodifiers", "Down", "Up")  # onto the first band; shown again
        time.sleep(1.0)  # pacing only
        shot = shoot(artifacts, "key-tip")
        text = read_text(shot, 0, cy + top + h // 2 + 4, shot.width, 90, "key-tip", False, 3)
        if f"{size:,} bytes" in text:
            break
        check(time.monotonic() < deadline, f"the first band's tip by the keys reads {text!r}")
    print("e2e-windows: ok: the arrow keys show the bands' tooltips")


if __name__ == "__main__":
    main()
