#!/usr/bin/env python3
"""The program on a HiDPI screen (run with OMBRELITH_E2E_SCALE=2): the idle prompt and the
chart's text are drawn at the screen's pixels, not at half resolution and doubled. A doubled
picture is made of uniform 2x2 blocks; text drawn at the device's resolution has many blocks
whose four pixels differ. The screen (1280 x 1024, 640 x 512 at that scale) is too low for the
designed window: it opens fitted into it, its whole frame on the screen."""

import sys
import tempfile

from desktop import SCALE, check, run_tests
from test_scan_road import dialog_line, make_fixture

CLIENT_HEIGHT, TOOLBAR_HEIGHT = 531, 41


def uneven_blocks(shot, x0, y0, x1, y1):
    """2x2 blocks, aligned with (x0, y0), whose pixels are not all the same."""
    n = 0
    for y in range(y0, y1 - 1, 2):
        for x in range(x0, x1 - 1, 2):
            p = shot.pixel(x, y)
            if p != shot.pixel(x + 1, y) or p != shot.pixel(x, y + 1) or p != shot.pixel(x + 1,
                                                                                       y + 1):
                n += 1
    return n


def test_chart_text_at_device_pixels(new_desktop, exe):
    check(SCALE == "2", f"run with OMBRELITH_E2E_SCALE=2, not {SCALE!r}")
    with new_desktop() as d:
        work = tempfile.mkdtemp(dir=d.tmp)
        folder = make_fixture(work)
        app = d.start([exe], cwd=work)
        main = d.wait_window("^Ombrelith$")
        x, y, width, height = d.geometry(main)  # device pixels
        check(width == 2 * 538, f"the window is {width} device pixels wide, not 2 x 538")
        fx, fy, fwidth, fheight = d.frame(main)
        check(fy >= 0 and fy + fheight <= 1024,
              f"the window's frame runs from y {fy} to {fy + fheight}, off the 1024-high screen")
        check(height < 2 * CLIENT_HEIGHT, f"the window is {height} high: not fitted to the screen")

        # The chart's top-left, device pixels: the first black row below the toolbar.
        def chart_top(shot):
            for row in range(y, y + height):
                if shot.pixel(x + 600, row) == (0, 0, 0):
                    return row
            check(False, "no chart below the toolbar")
        ox, oy = x, chart_top(d.wait_shot("started", lambda shot: chart_top(shot)))
        menu = oy - y - 2 * TOOLBAR_HEIGHT
        check(20 <= menu <= 80, f"the menu bar is {menu} device pixels high")
        chart = (ox, oy, ox + 2 * 538, y + height)

        # The prompt's text blinks around the chart's middle; look there only, often.
        centre = (oy + chart[3]) // 2
        middle = (ox + 400, centre - 35, ox + 700, centre + 35)

        def prompt_sharp(shot):
            n = uneven_blocks(shot, *middle)
            check(n > 30, f"the idle prompt shows {n} uneven 2x2 blocks: drawn at scale 1")
        d.wait_shot("prompt", prompt_sharp, timeout=60)

        d.key(main, "alt+f", "o")
        dialog = d.wait_window("^Select Folder$")
        depth = len([p for p in work.split("/") if p]) + 1
        # The dialog's lines are twice as tall on this screen.
        x0, y0, _, _ = d.geometry(dialog)

        def line(i):
            lx, ly = dialog_line(d, dialog, 0)
            return x0 + 2 * (lx - x0), y0 + 2 * (ly - y0) + 2 * 16 * i
        d.screenshot("dialog")
        d.double_click(*line(depth))  # F
        d.screenshot("dialog-in-F")
        d.key(dialog, "Return")
        d.wait_no_window("^Select Folder$")

        def chart_sharp(shot):
            # The band of F's first column: its name in aqua, and outlines 2 device pixels
            # wide, which stay uniform blocks; the names do not.
            n = uneven_blocks(shot, chart[0], chart[1], chart[0] + 2 * 190, chart[3])
            check(n > 30, f"the chart shows {n} uneven 2x2 blocks: drawn at scale 1")
            check(shot.pixel(ox, oy + 200) == (0, 255, 255) and
                  shot.pixel(ox + 1, oy + 200) == (0, 255, 255),
                  "the up bar's outline is not 2 device pixels wide")
        d.wait_shot("chart", chart_sharp)
        check(d.title(main) == "Ombrelith ... " + folder + "/", f"title {d.title(main)!r}")
        d.key(main, "alt+f", "x")
        app.wait(30)


if __name__ == "__main__":
    run_tests([test_chart_text_at_device_pixels], sys.argv)
