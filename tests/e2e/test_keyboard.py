#!/usr/bin/env python3
"""The program used from the keyboard alone, with real X key events: Ctrl+O opens the folder
dialog, whose list is walked with Backspace and Enter to another folder that Enter then scans;
Escape dismisses the folder dialog and the About box; Backspace and Alt+Left go up the chart;
F1 opens the help."""

import os
import sys
import tempfile

from desktop import run_tests
from test_scan_road import CHART_H, COLUMN_W, MainWindow, bands, check_chart, make_fixture


def test_the_keyboard_reaches_every_command(new_desktop, exe):
    with new_desktop() as d:
        work = tempfile.mkdtemp(dir=d.tmp)
        folder = make_fixture(work)
        big = os.path.join(folder, "big")
        d.start([exe, big], cwd=work)
        win = MainWindow(d, d.wait_window("^Ombrelith"))
        win.wait_title("Ombrelith ... " + big + "/")

        # The folder dialog opens at big: Backspace opens F, Enter on the open folder is OK.
        d.menu_command(win.w, ("ctrl+o",), lambda: d.windows("^Select Folder$"),
                       "the folder dialog from Ctrl+O")
        dialog = d.windows("^Select Folder$")[0]
        d.key(dialog, "BackSpace", "Return")
        d.wait_no_window("^Select Folder$")
        win.wait_title("Ombrelith ... " + folder + "/")
        d.wait_shot("chart", lambda shot: check_chart(shot, win, folder, "chart of F"))

        # Into big with a press on its band, up again with Backspace and with Alt+Left.
        band = [b for b in bands(folder, 0, CHART_H) if b[0] == "big"][0]
        for up in ("BackSpace", "alt+Left"):
            win.press(20 + COLUMN_W // 2, band[1] + band[2] // 2)
            win.wait_title("Ombrelith ... " + big + "/")
            d.key(win.w, up)
            win.wait_title("Ombrelith ... " + folder + "/")

        # Into big with Enter on its highlighted line: Down from the open folder's line.
        d.menu_command(win.w, ("ctrl+o",), lambda: d.windows("^Select Folder$"),
                       "the folder dialog from Ctrl+O")
        dialog = d.windows("^Select Folder$")[0]
        d.key(dialog, "Down", "Return")  # big, F's only sub-folder: opened, the dialog stays
        d.key(dialog, "Return")          # OK on the open folder
        d.wait_no_window("^Select Folder$")
        win.wait_title("Ombrelith ... " + big + "/")

        # Escape leaves the dialog with the chart as it was.
        d.menu_command(win.w, ("ctrl+o",), lambda: d.windows("^Select Folder$"),
                       "the folder dialog from Ctrl+O")
        d.key(d.windows("^Select Folder$")[0], "Escape")
        d.wait_no_window("^Select Folder$")
        win.wait_title("Ombrelith ... " + big + "/")

        # Escape closes the About box; F1 opens the help.
        d.menu_command(win.w, ("alt+h", "a"), lambda: d.windows("^About$"), "the About box")
        d.key(d.windows("^About$")[0], "Escape")
        d.wait_no_window("^About$")
        d.menu_command(win.w, ("F1",), lambda: d.windows("^Ombrelith Help$"), "the help from F1")


if __name__ == "__main__":
    run_tests([test_the_keyboard_reaches_every_command], sys.argv)
