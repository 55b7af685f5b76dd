#!/usr/bin/env python3
"""The contrast of every text of the Windows program's folder dialog, measured from the pixels
of a screenshot: the OK and Cancel captions, the folder label, the drive box and the lines of
the folder list, each at least 4.5:1 against its background. The dialog's client area
(438 x 325) is at screen (DX, DY) and its list shows LINES lines.
Usage: contrast.py DX DY LINES ARTIFACT_FOLDER LABEL"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from desktop import Screenshot, check  # noqa: E402
from test_contrast import text_contrast  # noqa: E402


def main():
    dx, dy, lines, artifacts, label = (int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]),
                                       sys.argv[4], sys.argv[5])
    base = os.path.join(artifacts, label)
    subprocess.run(["import", "-window", "root", "-depth", "8", base + ".ppm"], check=True,
                   timeout=60)
    subprocess.run(["convert", base + ".ppm", base + ".png"], check=True, timeout=60)
    shot = Screenshot(base + ".ppm")
    areas = {
        "OK": (dx + 118, dy + 283, dx + 173, dy + 302),
        "Cancel": (dx + 262, dy + 283, dx + 317, dy + 302),
        "folder label": (dx + 16, dy + 24, dx + 409, dy + 49),
        "drive box": (dx + 34, dy + 250, dx + 165, dy + 264),  # right of the drive's glyph
    }
    for i in range(lines):  # right of each line's indent and glyph
        top = dy + 72 + 2 + 16 * i
        areas[f"folder list line {i}"] = (dx + 32 + 10 * i, top + 1, dx + 400, top + 15)
    worst = None
    for name, area in areas.items():
        background, text, ratio = text_contrast(shot, *area)
        print(f"e2e-windows: {label}: {name}: {text} on {background}, {ratio:.2f}:1")
        check(ratio >= 4.5, f"{label}: {name} is {text} on {background}, contrast {ratio:.2f}:1")
        worst = ratio if worst is None else min(worst, ratio)
    print(f"e2e-windows: ok: {label}: every text of the folder dialog at {worst:.2f}:1 or more")


if __name__ == "__main__":
    main()
