#!/usr/bin/env python3
"""Stored placements that cannot make a usable window, as a person meets them: the program
still comes up in a visible, drawn window of its designed size, File > Exit closes it, and the
placement stored at exit is a usable one.

  test_unusable_placement.py PROGRAM ARTEFACT_FOLDER
"""

import os
import re
import sys

from desktop import check, run_tests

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


if __name__ == "__main__":
    run_tests([test_zero_width, test_negative_and_huge_sizes_and_a_position_off_every_screen],
              sys.argv)
