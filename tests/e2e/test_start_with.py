#!/usr/bin/env python3
"""Where users start things: a folder or a scan file named on the command line, a path that
does not exist, --help and --version with no display at all, an unknown option; and scan files
through the File menu's own dialogs: opened, shown band for band as the live scan, saved and
read back equal."""

import os
import subprocess
import sys
import tempfile

from desktop import check, run_tests, wait_until
from test_scan_road import MainWindow, check_chart, idle_prompt, make_fixture

SCAN_TOOL = None  # ombrelith-scan beside the program


def scan_tool(*args, **kwargs):
    """Runs the scan tool. It leaves its last tree to the system at exit, on purpose (freeing
    a large tree node by node costs more than the scan): no leak check for it."""
    env = dict(os.environ, ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0")
    return subprocess.run([SCAN_TOOL, *args], check=True, capture_output=True, env=env, **kwargs)


def text_run(exe, *args):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "QT_QPA_PLATFORM",
                                                             "WAYLAND_DISPLAY")}
    return subprocess.run([exe, *args], env=env, capture_output=True, text=True, timeout=30)


def test_help_and_version_need_no_display(new_desktop, exe):
    del new_desktop
    run = text_run(exe, "--help")
    check(run.returncode == 0, f"--help exit status {run.returncode}: {run.stderr}")
    check(run.stdout.startswith("Usage: ombrelith [FOLDER | SCANFILE]"), f"--help: {run.stdout!r}")
    run = text_run(exe, "--version")
    check(run.returncode == 0 and run.stdout == "Ombrelith 1.0.0\n", f"--version: {run!r}")
    run = text_run(exe, "--no-such-option")
    check(run.returncode == 2, f"an unknown option's exit status is {run.returncode}")
    check("unknown option --no-such-option" in run.stderr and "Usage:" in run.stderr,
          f"an unknown option's message: {run.stderr!r}")
    check(run.stdout == "", "an unknown option printed to standard output")


def test_folder_and_scan_file_on_the_command_line(new_desktop, exe):
    with new_desktop() as d:
        work = tempfile.mkdtemp(dir=d.tmp)
        folder = make_fixture(work)
        # A relative folder, taken from the current folder: scanned at once.
        app = d.start([exe, "F"], cwd=work)
        win = MainWindow(d, d.wait_window("^Ombrelith"))
        win.wait_title("Ombrelith ... " + folder + "/")
        win = MainWindow(d, win.w)  # placed by now: under a window manager, framed
        d.wait_shot("folder-argument", lambda shot: check_chart(shot, win, folder, "argument"))
        d.request_close(win.w)
        wait_until(lambda: app.poll() is not None, 20, "the program to end")
        # Remembered as the last folder, as a choice in the dialog is.
        stored = os.path.join(d.home, ".config", "Halvardyn", "Ombrelith.reg")
        settings = open(stored, encoding="utf-8", errors="replace").read()
        check(f'"Path"="{folder}/"' in settings, f"the folder was not stored: {settings}")
        os.remove(stored)  # the next start is a first start again, placed as the first was

        # The same tree as a scan file, written by the scan tool.
        scan = os.path.join(work, "saved scan.json")
        scan_tool("-o", scan, folder)
        app = d.start([exe, scan], cwd=work)
        win = MainWindow(d, d.wait_window("^Ombrelith"))
        win.wait_title(f"Ombrelith ... {folder}/ (scan file {scan})")
        win = MainWindow(d, win.w)
        d.wait_shot("scan-file-argument", lambda shot: check_chart(shot, win, folder, "file"))
        d.request_close(win.w)
        wait_until(lambda: app.poll() is not None, 20, "the program to end")


def test_a_missing_path_says_so_and_the_program_runs_idle(new_desktop, exe):
    with new_desktop() as d:
        work = tempfile.mkdtemp(dir=d.tmp)
        d.start([exe, "no such folder"], cwd=work)
        # The main window and the message box both carry the program's name.
        wait_until(lambda: len(d.windows("^Ombrelith$")) == 2, 20, "the message box")
        box = [w for w in d.windows("^Ombrelith$") if d.geometry(w)[2] < 538][0]
        bx, by, bw, bh = d.geometry(box)

        def box_shown(shot):
            light = shot.count_like(lambda p: min(p) > 180, bx, by, bx + bw, by + bh)
            check(light > bw * bh // 2, "the message box is not drawn")
        d.wait_shot("missing-path", box_shown)
        d.key(box, "Return")
        wait_until(lambda: len(d.windows("^Ombrelith$")) == 1, 20, "the message box to close")
        win = MainWindow(d, d.windows("^Ombrelith$")[0])
        wait_until(lambda: idle_prompt(d.screenshot("idle-after-missing"), win) > 10, 20,
                   "the idle prompt")


def test_folders_a_user_cannot_read_are_said_in_the_caption(new_desktop, exe):
    """As a user without root's rights: a folder with mode 000 and one without execute
    permission are kept in the tree and counted in the caption, not left out in silence."""
    with new_desktop() as d:
        for path in (d.tmp, d.home):
            os.chmod(path, 0o777)
        work = tempfile.mkdtemp(dir=d.tmp)
        os.chmod(work, 0o755)
        folder = make_fixture(work)
        for name, mode in (("closed", 0o000), ("noexec", 0o644)):
            os.makedirs(os.path.join(folder, name, "inner"))
            with open(os.path.join(folder, name, "data"), "wb") as f:
                f.truncate(900 * 1024)
            os.chmod(os.path.join(folder, name), mode)
        user = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"]
        app = d.start(user + [exe, folder], cwd=work)
        win = MainWindow(d, d.wait_window("^Ombrelith"))
        win.wait_title(f"Ombrelith ... {folder}/ (2 folders could not be read)")
        d.request_close(win.w)
        wait_until(lambda: app.poll() is not None, 20, "the program to end")
        for name in ("closed", "noexec"):
            os.chmod(os.path.join(folder, name), 0o755)


def test_scan_files_through_the_file_menu(new_desktop, exe):
    with new_desktop() as d:
        work = tempfile.mkdtemp(dir=d.tmp)
        folder = make_fixture(work)
        scan = os.path.join(work, "export.json")
        scan_tool("-o", scan, folder)
        d.start([exe], cwd=work)
        win = MainWindow(d, d.wait_window("^Ombrelith$"))

        # File > Open Scan File...: the system's dialog, a path typed, Enter.
        d.menu_command(win.w, ("alt+f", "s"), lambda: d.windows("^Open Scan File$"),
                       "the Open Scan File dialog")
        dialog = d.windows("^Open Scan File$")[0]
        d.focus(dialog)
        d.xdotool("type", "--delay", "20", scan)
        d.key(dialog, "Return")
        win.wait_title(f"Ombrelith ... {folder}/ (scan file {scan})")
        win = MainWindow(d, win.w)
        d.wait_shot("menu-scan-file", lambda shot: check_chart(shot, win, folder, "menu file"))

        # File > Save Scan As...: written, and read back by the scan tool as the live scan.
        saved = os.path.join(work, "again.json")
        d.menu_command(win.w, ("alt+f", "a"), lambda: d.windows("^Save Scan As$"),
                       "the Save Scan As dialog")
        dialog = d.windows("^Save Scan As$")[0]
        d.focus(dialog)
        d.key(dialog, "ctrl+a")
        d.xdotool("type", "--delay", "20", saved)
        d.key(dialog, "Return")
        wait_until(lambda: os.path.exists(saved) and os.path.getsize(saved) > 0, 20,
                   "the saved scan file")
        wait_until(lambda: not d.windows("^Save Scan As$"), 20, "the dialog to close")

        def dump(*args):
            return scan_tool("--dump", *args, text=True).stdout.splitlines()[:-1]
        check(dump("-f", saved) == dump(folder), "the saved scan does not read back as the folder")


if __name__ == "__main__":
    SCAN_TOOL = os.path.join(os.path.dirname(os.path.abspath(sys.argv[1])), "ombrelith-scan")
    run_tests([test_help_and_version_need_no_display,
               test_folder_and_scan_file_on_the_command_line,
               test_a_missing_path_says_so_and_the_program_runs_idle,
               test_folders_a_user_cannot_read_are_said_in_the_caption,
               test_scan_files_through_the_file_menu], sys.argv)
