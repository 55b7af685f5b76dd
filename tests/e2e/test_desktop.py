#!/usr/bin/env python3
"""The program on a real desktop, bare or under a window manager: the window keeps its place
and size over many starts, the chart during a scan shows no tree that is gone, a close of the
progress dialog stops the scan, a box opened during a scan shows above the progress dialog,
and a minimised modal dialog comes back when the main window is activated."""

import os
import re
import sys

from desktop import WINDOW_MANAGER, check, run_tests, wait_until
from test_scan_road import (AQUA, BLACK, CHART_W, dialog_line, start_in_fixture,
                            wait_line_shown)

TOOLBAR_ABOUT = (33, 66)  # the About speed button's x range in the toolbar


def settings_file(d):
    return os.path.join(d.home, ".config", "Halvardyn", "Ombrelith.reg")


def stored_placement(d):
    text = open(settings_file(d), encoding="utf-8", errors="replace").read()
    values = {}
    for key in ("Left", "Top", "Width", "Height"):
        m = re.search(r'"%s"=dword:([0-9a-fA-F]{8})' % key, text)
        check(m, f"no stored {key} in:\n{text}")
        v = int(m.group(1), 16)
        values[key] = v - (1 << 32) if v >= 1 << 31 else v
    return values


def settled(d, window):
    """The window's frame once two looks a moment apart agree (a window manager may still be
    placing it)."""
    last = [None]

    def same():
        now = d.frame(window)
        stable = now == last[0]
        last[0] = now
        return now if stable else None
    return wait_until(same, 30, "the window to settle", interval=0.3)


def test_same_place_and_size_at_every_start(new_desktop, exe):
    with new_desktop() as d:
        frames, stored = [], []
        for start in range(5):
            app = d.start([exe])
            main = d.wait_window("^Ombrelith$")
            frames.append(settled(d, main))
            d.key(main, "alt+f", "x")
            wait_until(lambda: app.poll() is not None, 30, "the program to end after Exit")
            check(app.returncode == 0, f"start {start + 1}: exit status {app.returncode}")
            stored.append(stored_placement(d))
        check(all(f == frames[0] for f in frames),
              f"the window's frame changed from start to start: {frames}")
        check(all(s == stored[0] for s in stored),
              f"the stored placement changed from exit to exit: {stored}")
        x, y, width, height = frames[0]
        check((stored[0]["Width"], stored[0]["Height"]) == (width, height),
              f"stored {stored[0]} is not the frame's size {width} x {height}")
        check((stored[0]["Left"], stored[0]["Top"]) == (x, y),
              f"stored {stored[0]} is not the frame's place ({x}, {y})")


def test_a_scan_seen_from_the_desktop(new_desktop, exe):
    with new_desktop() as d:
        work, folder, app, win = start_in_fixture(d, exe)
        ox, oy = win.origin

        def open_dialog():
            return d.menu_command(win.w, ("alt+f", "o"),
                                  lambda: (d.windows("^Select Folder$") or [None])[0],
                                  "the folder dialog after File > Open")

        # A first scan puts a chart with bands on the screen.
        dialog = open_dialog()
        depth = len([p for p in work.split("/") if p]) + 1
        wait_line_shown(d, dialog, depth, "dialog-at-work")
        d.double_click(*dialog_line(d, dialog, depth))  # F
        wait_line_shown(d, dialog, depth + 1, "dialog-in-F")
        d.key(dialog, "Return")
        win.wait_title("Ombrelith ... " + folder + "/")

        def chart_drawn(shot):
            check(shot.count(AQUA, ox + 21, oy, ox + CHART_W, oy + 490) > 100,
                  "the chart of F shows no bands")
        d.wait_shot("chart", chart_drawn)

        # The minimised folder dialog comes back when the main window is activated (only a
        # window manager minimises).
        if WINDOW_MANAGER:
            dialog = open_dialog()
            wait_line_shown(d, dialog, 0, "dialog-before-minimise")
            d.xdotool("windowminimize", "--sync", dialog)
            wait_until(lambda: not d.windows("^Select Folder$"), 30, "the dialog to minimise")
            d.xdotool("windowactivate", win.w, check_rc=False)
            d.wait_window("^Select Folder$")
            d.request_close(dialog)
            d.wait_no_window("^Select Folder$")

        # A long scan (the whole file system from "/").
        dialog = open_dialog()
        wait_line_shown(d, dialog, 0, "dialog-for-root")
        d.double_click(*dialog_line(d, dialog, 0))
        d.screenshot("dialog-at-root")
        d.key(dialog, "Return")
        wait = d.wait_window("^Wait$")
        wx, wy, ww, wh = wait_until(lambda: (lambda g: g if g[2:] == (392, 237) else None)(
            d.geometry(wait)), 30, "Wait's client area of 392 x 237")

        def scanning_chart(shot):
            # The old tree is gone: right of the up bar the chart area is black, except where
            # the progress dialog covers it; the up bar is drawn.
            check(shot.pixel(ox, oy + 100) == AQUA, "no up bar during the scan")
            for y in range(oy, oy + 490, 3):
                for x in range(ox + 21, ox + CHART_W, 3):
                    if wx - 10 <= x < wx + ww + 10 and wy - 40 <= y < wy + wh + 10:
                        continue
                    check(shot.pixel(x, y) == BLACK,
                          f"chart pixel {(x - ox, y - oy)} is {shot.pixel(x, y)} during the scan")
        d.wait_shot("scanning", scanning_chart)

        # About from the toolbar shows above the progress dialog: where the two overlap (both
        # are centred on the screen), the About box's face shows, not Wait's black.
        d.click(ox + sum(TOOLBAR_ABOUT) // 2, oy - 20)  # the toolbar lies above the chart
        about = d.wait_window("^About$")
        ax, ay, aw, ah = wait_until(lambda: (lambda g: g if g[2:] == (353, 231) else None)(
            d.geometry(about)), 30, "the About box's client area of 353 x 231")
        left, top = max(ax, wx), max(ay, wy)
        right, bottom = min(ax + aw, wx + ww), min(ay + ah, wy + wh)
        check(left < right and top < bottom, "About and Wait do not overlap")

        def about_on_top(shot):
            black = shot.count(BLACK, left, top, right, bottom)
            check(black < (right - left) * (bottom - top) // 4,
                  f"{black} black pixels where About and Wait overlap: About is under Wait")
        d.wait_shot("about-during-scan", about_on_top)
        d.key(about, "Return")
        d.wait_no_window("^About$")

        # A close request on the progress dialog (its close box, Alt+F4) stops the scan; the
        # dialog goes when the scan has stopped, and the program runs on with no tree.
        d.request_close(wait)
        d.wait_no_window("^Wait$", timeout=60)
        check(app.poll() is None, "the program ended after a close of the progress dialog")

        def stopped(shot):
            check(shot.pixel(ox + 19, oy + 100) != AQUA, "a chart is shown after the stop")
        d.wait_shot("after-close-of-wait", stopped)
        d.key(win.w, "alt+f", "x")
        wait_until(lambda: app.poll() is not None, 30, "the program to end after Exit")


if __name__ == "__main__":
    run_tests([test_same_place_and_size_at_every_start, test_a_scan_seen_from_the_desktop],
              sys.argv)
