#!/usr/bin/env python3
"""Stored placements that cannot make a usable window, as a person meets them: the program
still comes up in a visible, drawn window of its designed size, File > Exit closes it, and the
placement stored at exit is a usable one. A window sized down stops at its smallest usable
size, and one closed while minimised (under a window manager) stores its normal placement.

  test_unusable_placement.py PROGRAM ARTEFACT_FOLDER
"""

import os
import re
import subprocess
import sys

from desktop import WINDOW_MANAGER, check, run_tests, wait_until

KEY = r"[HKEY_CURRENT_USER\Software\Halvardyn\Ombrelith\Default]"
CLIENT_WIDTH, CLIENT_HEIGHT = 538, 531
TOOLBAR_HEIGHT = 41
BLACK = (0, 0, 0)


def store(desktop, values):
    path = os.path.join(desktop.home, ".config", "Halvardyn", "Ombrelith.reg")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write("REGEDIT4\n\n" + KEY + "\n" +
                "".join(f'"{name}"=dword:{value}\n' for name, value in values))
    return path


def stored_dwords(path):
    with open(path) as f:
        text = f.read()
    return {m.group(1): int(m.group(2), 16)
            for m in re.finditer(r'^"(\w+)"=dword:([0-9a-f]{8})$', text, re.M)}


def comes_up_usable_and_exits(new_desktop, exe, values, expect_position):
    with new_desktop() as d:
        path = store(d, values)
        app = d.start([exe])
        main = d.wait_window("^Ombrelith$", timeout=60)
        x, y, width, height = d.geometry(main)
        check(width == CLIENT_WIDTH, f"the window is {width} wide, not its designed {CLIENT_WIDTH}")
        menu = height - CLIENT_HEIGHT
        check(10 <= menu <= 40, f"the window is {height} high, not its designed size")
        if expect_position is not None:
            fx, fy, _, _ = d.frame(main)  # the stored place is the frame's
            check((fx, fy) == expect_position,
                  f"the window is at {(fx, fy)}, not {expect_position}")

        def drawn(shot):
            check(shot.pixel(x + 5, y + menu + TOOLBAR_HEIGHT - 5) != BLACK,
                  "the toolbar is not drawn")
            check(shot.pixel(x + width // 2, y + menu + TOOLBAR_HEIGHT + 100) == BLACK,
                  "the chart is not drawn")
        d.wait_shot("started", drawn)

        frame_width = d.frame(main)[2]  # the stored Width is the frame's
        d.menu_command(main, ("alt+f", "x"), lambda: app.poll() is not None,
                       "the program to end after File > Exit", each=10)
        check(app.returncode == 0, f"exit status {app.returncode} after File > Exit")
        saved = stored_dwords(path)
        check(saved.get("Width") == frame_width, f"the stored Width is {saved.get('Width')}, "
                                                 f"not the window's {frame_width}")
        check(0 < saved.get("Height", 0) < 0x10000, f"the stored Height is {saved.get('Height')}")
        print(f"  {values}: window {width}x{height} at ({x}, {y}); stored at exit {saved}")


def test_zero_width(new_desktop, exe):
    comes_up_usable_and_exits(new_desktop, exe, [("Left", "00000000"), ("Top", "00000000"),
                                                 ("Width", "00000000")], (0, 0))


def test_negative_and_huge_sizes_and_a_position_off_every_screen(new_desktop, exe):
    comes_up_usable_and_exits(new_desktop, exe, [("Width", "ffffffff"), ("Height", "7fffffff")],
                              (0, 0))
    comes_up_usable_and_exits(new_desktop, exe, [("Left", "00004e20"), ("Top", "00000064"),
                                                 ("Width", "7fffffff"), ("Height", "00000000")],
                              (0, 0))


def test_tiny_stored_size(new_desktop, exe):
    comes_up_usable_and_exits(new_desktop, exe, [("Width", "00000001"), ("Height", "00000001")],
                              (0, 0))


def test_sized_down_to_the_smallest_usable_window_then_closed_minimised(new_desktop, exe):
    with new_desktop() as d:
        path = store(d, [])
        app = d.start([exe])
        main = d.wait_window("^Ombrelith$", timeout=60)
        # The window tells the window manager its smallest size, which dragging keeps to.
        hints = subprocess.run(["xprop", "-id", str(main), "WM_NORMAL_HINTS"], env=d.env(),
                               capture_output=True, text=True, timeout=30).stdout
        m = re.search(r"minimum size: (\d+) by (\d+)", hints)
        check(m is not None, f"the window states no smallest size: {hints!r}")
        width, height = int(m.group(1)), int(m.group(2))
        check(width >= 200 and height >= TOOLBAR_HEIGHT + 100,
              f"the window's smallest size is {width} x {height}: no usable window")
        if WINDOW_MANAGER:  # sized down as far as the window manager lets it
            d.xdotool("windowsize", "--sync", main, 12, 18, check_rc=False)

            def sized_down():
                _, _, w, h = d.geometry(main)
                return w < CLIENT_WIDTH and (w, h)
            wait_until(sized_down, 30, "the window to be sized down")
            check(sized_down() == (width, height),
                  f"the window is sized down to {sized_down()}, not to {width} x {height}")
        d.screenshot("smallest")
        normal = d.frame(main)
        if WINDOW_MANAGER:  # only a window manager minimises
            d.xdotool("windowminimize", "--sync", main)
            wait_until(lambda: not d.windows("^Ombrelith$"), 30, "the window to minimise")
            d.request_close(main)
        else:
            d.key(main, "alt+f", "x")
        app.wait(30)
        saved = stored_dwords(path)
        check((saved.get("Width"), saved.get("Height")) == normal[2:],
              f"stored {saved}, not the normal frame {normal}")
        print(f"  smallest size {width} x {height}; stored at exit {saved}")


if __name__ == "__main__":
    run_tests([test_zero_width, test_negative_and_huge_sizes_and_a_position_off_every_screen,
               test_tiny_stored_size,
               test_sized_down_to_the_smallest_usable_window_then_closed_minimised], sys.argv)
