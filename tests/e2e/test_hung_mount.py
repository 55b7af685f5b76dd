#!/usr/bin/env python3
"""A scan of a folder holding a FUSE mount whose every call hangs (ombrelith-testfs hang), as a
network share whose server went away: the progress dialog comes up and answers, Stop ends the
scan at once (polled), File > Exit closes the window with the call still hanging, and once the
mount answers again a new scan of the folder completes."""

import os
import signal
import subprocess
import sys
import tempfile
import time

from desktop import check, run_tests, wait_until

FUSE_MAGIC = "65735546"


def mount_hanging(testfs, folder):
    """Starts ombrelith-testfs in mode hang on `folder`; returns its process once mounted."""
    daemon = subprocess.Popen([testfs, "hang", folder], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    wait_until(lambda: subprocess.run(["stat", "-f", "-c", "%t", folder], capture_output=True,
                                      text=True).stdout.strip() == FUSE_MAGIC,
               60, "the hanging file system to mount")
    return daemon


def test_a_hung_mount_holds_neither_stop_nor_exit(new_desktop, exe):
    testfs = os.environ.get("OMBRELITH_TESTFS", "")
    if not os.path.exists("/dev/fuse") or not testfs:
        print("SKIP: no /dev/fuse or no ombrelith-testfs here", flush=True)
        return
    top = tempfile.mkdtemp(prefix="ombrelith-hung-")
    os.makedirs(os.path.join(top, "a", "m"))
    with open(os.path.join(top, "a", "f"), "wb") as f:
        f.truncate(4096)
    mount = os.path.join(top, "a", "m")
    daemon = mount_hanging(testfs, mount)
    try:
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
            # File > Exit closes the window with the call still hanging.
            d.menu_command(win, ("alt+f", "x"), lambda: not d.windows("^Ombrelith"),
                           "the main window to close at File > Exit")
            # The mount answers again: the process, held in the kernel by its stuck call, ends,
            # and a new scan of the folder completes.
            daemon.send_signal(signal.SIGUSR1)
            wait_until(lambda: app.poll() is not None, 30, "the program to end")
            check(app.returncode == 0, f"the program ended with status {app.returncode}")
            again = d.start([exe, top])
            d.wait_window("^Ombrelith")
            wait_until(lambda: not d.windows("^Wait$") and d.windows("^Ombrelith \\.\\.\\. "),
                       60, "the new scan to finish")
            d.screenshot("scanned-after-release")
            again.terminate()
            again.wait(30)
    finally:
        daemon.send_signal(signal.SIGUSR1)
        subprocess.run(["umount", "-l", mount], capture_output=True)
        daemon.wait(30)
        subprocess.run(["rm", "-rf", top])


def test_a_path_on_a_hung_mount_given_to_the_program_holds_nothing(new_desktop, exe):
    """The path named on the command line is on the hung mount: asking what it names waits,
    and the window comes up, its menu opens and File > Exit ends the program once the mount
    answers."""
    testfs = os.environ.get("OMBRELITH_TESTFS", "")
    if not os.path.exists("/dev/fuse") or not testfs:
        print("SKIP: no /dev/fuse or no ombrelith-testfs here", flush=True)
        return
    top = tempfile.mkdtemp(prefix="ombrelith-hung-")
    mount = os.path.join(top, "m")
    os.makedirs(mount)
    daemon = mount_hanging(testfs, mount)
    try:
        with new_desktop() as d:
            app = d.start([exe, os.path.join(mount, "a")])
            win = d.wait_window("^Ombrelith")
            time.sleep(1.0)
            check(app.poll() is None, "the program ended while the path was asked about")
            check(not d.windows("^Wait$"), "a scan began before the path answered")
            d.screenshot("path-waiting")
            d.menu_command(win, ("alt+f", "x"), lambda: not d.windows("^Ombrelith"),
                           "the main window to close at File > Exit")
            daemon.send_signal(signal.SIGUSR1)
            wait_until(lambda: app.poll() is not None, 30, "the program to end")
            check(app.returncode == 0, f"the program ended with status {app.returncode}")
    finally:
        daemon.send_signal(signal.SIGUSR1)
        subprocess.run(["umount", "-l", mount], capture_output=True)
        daemon.wait(30)
        subprocess.run(["rm", "-rf", top])


def test_a_working_folder_on_a_hung_mount_holds_neither_the_window_nor_its_folder_dialog(
        new_desktop, exe):
    """The program starts in the hung mount: the folder dialog, built at start-up, lists its
    working folder off the window's thread, so the window comes up, the dialog opens at that
    folder (its listing pending), Escape closes it and File > Exit ends the program once the
    mount answers."""
    testfs = os.environ.get("OMBRELITH_TESTFS", "")
    if not os.path.exists("/dev/fuse") or not testfs:
        print("SKIP: no /dev/fuse or no ombrelith-testfs here", flush=True)
        return
    top = tempfile.mkdtemp(prefix="ombrelith-hung-")
    mount = os.path.join(top, "m")
    os.makedirs(mount)
    daemon = mount_hanging(testfs, mount)
    try:
        with new_desktop() as d:
            app = d.start([exe], cwd=mount)
            win = d.wait_window("^Ombrelith")
            d.menu_command(win, ("ctrl+o",), lambda: d.windows("^Select Folder$"),
                           "the folder dialog from Ctrl+O")
            dialog = d.windows("^Select Folder$")[0]
            d.screenshot("dialog-at-hung-folder")
            d.key(dialog, "Escape")
            d.wait_no_window("^Select Folder$")
            d.menu_command(win, ("alt+f", "x"), lambda: not d.windows("^Ombrelith"),
                           "the main window to close at File > Exit")
            daemon.send_signal(signal.SIGUSR1)
            wait_until(lambda: app.poll() is not None, 30, "the program to end")
            check(app.returncode == 0, f"the program ended with status {app.returncode}")
    finally:
        daemon.send_signal(signal.SIGUSR1)
        subprocess.run(["umount", "-l", mount], capture_output=True)
        daemon.wait(30)
        subprocess.run(["rm", "-rf", top])


if __name__ == "__main__":
    run_tests([test_a_hung_mount_holds_neither_stop_nor_exit,
               test_a_path_on_a_hung_mount_given_to_the_program_holds_nothing,
               test_a_working_folder_on_a_hung_mount_holds_neither_the_window_nor_its_folder_dialog],
              sys.argv)
