#!/usr/bin/env python3
"""A scan of a folder holding a FUSE mount whose every call hangs (ombrelith-testfs hang), as a
network share whose server went away: the progress dialog comes up and answers, Stop ends the
scan at once (polled), File > Exit closes the window with the call still hanging, and once the
mount answers again a new scan of the folder completes."""

import contextlib
import os
import signal
import subprocess
import sys
import tempfile
import time

from desktop import check, run_tests, wait_until

FUSE_MAGIC = "65735546"


@contextlib.contextmanager
def hanging_mount(*parts):
    """A new folder with ombrelith-testfs in mode hang mounted at `parts` below it, for the
    block's life: yields (folder, mount point, daemon), or None where FUSE cannot run. The
    mount answers again, is unmounted and the folder removed on the way out."""
    testfs = os.environ.get("OMBRELITH_TESTFS", "")
    if not os.path.exists("/dev/fuse") or not testfs:
        print("SKIP: no /dev/fuse or no ombrelith-testfs here", flush=True)
        yield None
        return
    top = tempfile.mkdtemp(prefix="ombrelith-hung-")
    mount = os.path.join(top, *parts)
    os.makedirs(mount)
    daemon = subprocess.Popen([testfs, "hang", mount], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    try:
        wait_until(lambda: subprocess.run(["stat", "-f", "-c", "%t", mount], capture_output=True,
                                          text=True).stdout.strip() == FUSE_MAGIC,
                   60, "the hanging file system to mount")
        yield top, mount, daemon
    finally:
        daemon.send_signal(signal.SIGUSR1)
        subprocess.run(["umount", "-l", mount], capture_output=True)
        daemon.wait(30)
        subprocess.run(["rm", "-rf", top])


def exit_once_released(d, win, app, daemon):
    """File > Exit closes the window while a call still hangs; once the mount answers, the
    process, held in the kernel by its stuck call, ends with status 0."""
    d.menu_command(win, ("alt+f", "x"), lambda: not d.windows("^Ombrelith"),
                   "the main window to close at File > Exit")
    daemon.send_signal(signal.SIGUSR1)
    wait_until(lambda: app.poll() is not None, 30, "the program to end")
    check(app.returncode == 0, f"the program ended with status {app.returncode}")


def test_a_hung_mount_holds_neither_stop_nor_exit(new_desktop, exe):
    with hanging_mount("a", "m") as mounted:
        if not mounted:
            return
        top, _, daemon = mounted
        with open(os.path.join(top, "a", "f"), "wb") as f:
            f.truncate(4096)
        with new_desktop() as d:
            app = d.start([exe, top])
            wait = d.wait_window("^Wait$")
            win = d.wait_window("^Ombrelith")
            # The scan now waits on the hung mount; the window keeps answering: Stop (Enter on
            # the progress dialog) ends the scan, polled from the key press.
            time.sleep(1.5)
            check(d.windows("^Wait$"), "the scan ended although the mount hangs")
            d.screenshot("waiting")
            started = time.monotonic()
            d.key(wait, "Return")
            wait_until(lambda: not d.windows("^Wait$"), 10, "the progress dialog to close")
            stopped = time.monotonic() - started
            print(f"stop answered in {stopped * 1000:.0f} ms (key press to dialog gone)", flush=True)
            check(stopped < 0.5, f"Stop took {stopped:.2f} s with the mount hanging")
            check(app.poll() is None, "the program ended at Stop")
            exit_once_released(d, win, app, daemon)
            # A new scan of the folder completes.
            again = d.start([exe, top])
            d.wait_window("^Ombrelith")
            wait_until(lambda: not d.windows("^Wait$") and d.windows("^Ombrelith \\.\\.\\. "),
                       60, "the new scan to finish")
            d.screenshot("scanned-after-release")
            again.terminate()
            again.wait(30)


def test_a_path_on_a_hung_mount_given_to_the_program_holds_nothing(new_desktop, exe):
    """The path named on the command line is on the hung mount: asking what it names waits,
    and the window comes up, its menu opens and File > Exit ends the program once the mount
    answers."""
    with hanging_mount("m") as mounted:
        if not mounted:
            return
        _, mount, daemon = mounted
        with new_desktop() as d:
            app = d.start([exe, os.path.join(mount, "a")])
            win = d.wait_window("^Ombrelith")
            time.sleep(1.0)
            check(app.poll() is None, "the program ended while the path was asked about")
            check(not d.windows("^Wait$"), "a scan began before the path answered")
            d.screenshot("path-waiting")
            exit_once_released(d, win, app, daemon)


def test_a_working_folder_on_a_hung_mount_holds_neither_the_window_nor_its_folder_dialog(
        new_desktop, exe):
    """The program starts in the hung mount: the folder dialog, built at start-up, lists its
    working folder off the window's thread, so the window comes up, the dialog opens at that
    folder (its listing pending), Escape closes it and File > Exit ends the program once the
    mount answers."""
    with hanging_mount("m") as mounted:
        if not mounted:
            return
        _, mount, daemon = mounted
        with new_desktop() as d:
            app = d.start([exe], cwd=mount)
            win = d.wait_window("^Ombrelith")
            d.menu_command(win, ("ctrl+o",), lambda: d.windows("^Select Folder$"),
                           "the folder dialog from Ctrl+O")
            dialog = d.windows("^Select Folder$")[0]
            d.screenshot("dialog-at-hung-folder")
            d.key(dialog, "Escape")
            d.wait_no_window("^Select Folder$")
            exit_once_released(d, win, app, daemon)


if __name__ == "__main__":
    run_tests([test_a_hung_mount_holds_neither_stop_nor_exit,
               test_a_path_on_a_hung_mount_given_to_the_program_holds_nothing,
               test_a_working_folder_on_a_hung_mount_holds_neither_the_window_nor_its_folder_dialog],
              sys.argv)
