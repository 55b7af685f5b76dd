#!/usr/bin/env python3
"""Folders and scan files dropped on the main window through the real XDND protocol, as a file
manager drops them: of several items the first folder is scanned, band for band as a scan
through the folder dialog, and remembered; a dropped scan file opens as a loaded scan."""

import os
import subprocess
import sys
import tempfile

from desktop import check, run_tests
from test_scan_road import MainWindow, check_chart, make_fixture

XDND = os.path.join(os.path.dirname(os.path.abspath(__file__)), "xdnd_drop.py")
SCAN_TOOL = None  # ombrelith-scan beside the program


def drop(d, win, *paths):
    """Drops `paths` on the middle of the chart area; returns the target's answer."""
    x, y = win.chart_point(250, 200)
    run = subprocess.run(["/usr/bin/python3", XDND, str(win.w), str(x), str(y), *paths],
                         env=d.env(), capture_output=True, text=True, timeout=60)
    check(run.returncode == 0, f"the drop did not run to its end: {run.stderr}")
    return run.stdout.strip()


def test_a_dropped_folder_or_scan_file_opens(new_desktop, exe):
    with new_desktop() as d:
        work = tempfile.mkdtemp(dir=d.tmp)
        folder = make_fixture(work)
        other = os.path.join(work, "other")
        os.makedirs(other)
        d.start([exe], cwd=work)
        win = MainWindow(d, d.wait_window("^Ombrelith$"))

        # A file, then two folders: the first folder is taken.
        answer = drop(d, win, os.path.join(folder, "c"), folder, other)
        check(answer == "accepted", f"the drop was {answer}")
        win.wait_title("Ombrelith ... " + folder + "/")
        d.wait_shot("dropped-folder", lambda shot: check_chart(shot, win, folder, "dropped"))

        scan = os.path.join(work, "dropped scan.json")
        # The scan tool makes the fixture; it leaves its tree to the system at exit, which a
        # sanitizer build would call a leak.
        subprocess.run([SCAN_TOOL, "-o", scan, folder], check=True, capture_output=True,
                       env=dict(os.environ, ASAN_OPTIONS="detect_leaks=0"))
        check(drop(d, win, scan) == "accepted", "the scan file's drop was refused")
        win.wait_title(f"Ombrelith ... {folder}/ (scan file {scan})")
        d.wait_shot("dropped-scan-file", lambda shot: check_chart(shot, win, folder, "file"))

        d.request_close(win.w)
        d.wait_no_window("^Ombrelith")
        settings = open(os.path.join(d.home, ".config", "Halvardyn", "Ombrelith.reg"),
                        encoding="utf-8", errors="replace").read()
        check(f'"Path"="{folder}/"' in settings, f"the dropped folder was not stored: {settings}")


if __name__ == "__main__":
    SCAN_TOOL = os.path.join(os.path.dirname(os.path.abspath(sys.argv[1])), "ombrelith-scan")
    run_tests([test_a_dropped_folder_or_scan_file_opens], sys.argv)
