#!/usr/bin/env python3
"""Every text of the folder dialog and of the main window's menu bar reads with a contrast of
at least 4.5:1 against its background, measured from the pixels of screenshots, under a light
desktop palette and under a dark one (qt6ct's "darker" scheme): the OK and Cancel captions,
each line of the folder list, the folder label and the drive box. The dialog keeps its
designed colours in full under both palettes, so the two screenshots show it alike."""

import os
import sys
import tempfile

from desktop import check, run_tests
from test_scan_road import dialog_line, make_fixture, path_lines, wait_line_shown

LINE_HEIGHT = 16


def luminance(p):
    def channel(c):
        c /= 255
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(c) for c in p)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def text_contrast(shot, x0, y0, x1, y1):
    """(background, text colour, contrast) of a text in [x0, x1) x [y0, y1): the background is
    the area's most common colour, the text the colour that stands out most from it (the
    core of the glyphs, where antialiasing leaves the text's own colour)."""
    counts = {}
    for y in range(y0, y1):
        for x in range(x0, x1):
            p = shot.pixel(x, y)
            counts[p] = counts.get(p, 0) + 1
    background = max(counts, key=counts.get)
    text = max(counts, key=lambda p: contrast(p, background))
    return background, text, contrast(text, background)


def dark_palette(home):
    """Settings that give qt6ct's "darker" colours to every Qt program of this desktop."""
    folder = os.path.join(home, ".config", "qt6ct")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "qt6ct.conf"), "w") as f:
        f.write("[Appearance]\ncolor_scheme_path=/usr/share/qt6ct/colors/darker.conf\n"
                "custom_palette=true\nstyle=Fusion\n")
    return {"QT_QPA_PLATFORMTHEME": "qt6ct"}


def dialog_texts(d, exe, palette):
    """Opens the folder dialog at a fixture under `palette` and returns the screenshot, the
    dialog's position and the areas holding text, by name."""
    work = tempfile.mkdtemp(dir=d.tmp)
    make_fixture(work)
    env = dark_palette(d.home) if palette == "dark" else {}
    d.start([exe], cwd=work, extra_env=env)
    main = d.wait_window("^Ombrelith$")
    d.menu_command(main, ["alt+f", "o"], lambda: d.windows("^Select Folder$"), "Select Folder")
    dialog = d.wait_window("^Select Folder$")
    depth = len(path_lines(work))
    wait_line_shown(d, dialog, depth, f"{palette}-dialog")  # the fixture's folder F
    d.double_click(*dialog_line(d, dialog, depth))
    wait_line_shown(d, dialog, depth + 1, f"{palette}-dialog-in-F")
    shot = d.screenshot(f"{palette}-measured")
    x, y, _, _ = d.geometry(dialog)
    mx, my, _, _ = d.geometry(main)
    areas = {
        "OK": (x + 117, y + 283, x + 174, y + 303),
        "Cancel": (x + 261, y + 283, x + 318, y + 303),
        "folder label": (x + 16, y + 24, x + 409, y + 49),
        "drive box": (x + 34, y + 250, x + 165, y + 264),  # right of the drive's glyph
        "menu bar": (mx + 2, my + 2, mx + 90, my + 17),
    }
    for i in range(depth + 2):  # the path down to F, F itself, and F's sub-folder
        lx, ly = dialog_line(d, dialog, i)
        # Right of the line's indent (10 px a level) and glyph: the name alone.
        areas[f"folder list line {i}"] = (x + 32 + 10 * i, ly - LINE_HEIGHT // 2 + 1, x + 400,
                                          ly + LINE_HEIGHT // 2 - 1)
    return shot, (x, y), areas


def test_dialog_contrast_under_light_and_dark_palettes(new_desktop, exe):
    looks = {}
    for palette in ("light", "dark"):
        with new_desktop(f"contrast-{palette}") as d:
            shot, (x, y), areas = dialog_texts(d, exe, palette)
            for name, area in areas.items():
                background, text, ratio = text_contrast(shot, *area)
                check(ratio >= 4.5, f"{palette}: {name} is {text} on {background}, "
                                    f"contrast {ratio:.2f}:1")
            # The dialog's face and its list's background, to compare the two palettes.
            looks[palette] = (shot.pixel(x + 4, y + 4), shot.pixel(x + 300, y + 215))
    check(looks["light"] == looks["dark"],
          f"the dialog follows the dark palette in part: {looks['light']} vs {looks['dark']}")


if __name__ == "__main__":
    run_tests([test_dialog_contrast_under_light_and_dark_palettes], sys.argv)
