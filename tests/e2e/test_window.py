#!/usr/bin/env python3
"""The main window, the About box, the help window and Exit, as a person meets them."""

import sys

from desktop import check, run_tests, wait_until

CLIENT_WIDTH, CLIENT_HEIGHT = 538, 531
TOOLBAR_HEIGHT = 41
BLACK = (0, 0, 0)


def cyan(p):
    r, g, b = p
    return r < 160 and g > 200 and b > 200


def menu_bar_height(desktop, window):
    x, y, width, height = desktop.geometry(window)
    return height - CLIENT_HEIGHT


def test_start_about_help_exit(new_desktop, exe):
    with new_desktop() as d:
        app = d.start([exe])
        main = d.wait_window("^Ombrelith$")
        check(d.title(main) == "Ombrelith", f"title is {d.title(main)!r}")
        x, y, width, height = d.geometry(main)
        fx, fy, _, _ = d.frame(main)
        check((fx, fy) == (0, 0), f"first start places the window at {(fx, fy)}, not the top-left")
        check(width == CLIENT_WIDTH, f"client width {width}, expected {CLIENT_WIDTH}")
        menu = menu_bar_height(d, main)
        check(10 <= menu <= 40, f"window height {height}: a client area of {CLIENT_HEIGHT} "
                                f"leaves {menu} px for the menu bar")

        chart_top = y + menu + TOOLBAR_HEIGHT  # screen coordinates from here on

        def main_drawn(shot):
            # The chart area is black from just below the toolbar to the bottom of the client
            # area, the full width; the toolbar above it is not.
            check(shot.pixel(x + 5, chart_top - 5) != BLACK,
                  "the toolbar is not drawn above the chart")
            for px, py in [(x, chart_top), (x + CLIENT_WIDTH - 1, chart_top + 100),
                           (x + 5, y + height - 1), (x + 300, chart_top + 1)]:
                check(shot.pixel(px, py) == BLACK,
                      f"chart area pixel {(px, py)} is {shot.pixel(px, py)}")
        d.wait_shot("main", main_drawn)

        def about_button(shot):
            return shot.count_like(cyan, x + 33, y + menu, x + 66, y + menu + TOOLBAR_HEIGHT)

        d.key(main, "alt+h", "a")
        about = d.wait_window("^About$")
        wait_until(lambda: d.geometry(about)[2:] == (353, 231), 30,
                   "the About box's client area of 353 x 231")

        def about_button_disabled(shot):
            # The About toolbar button (the cyan diamond at x 33..66) is greyed while the box
            # is up.
            diamond = about_button(shot)
            check(diamond == 0, f"the About button still shows {diamond} cyan pixels while disabled")
        d.wait_shot("about", about_button_disabled)
        d.key(about, "Return")
        d.wait_no_window("^About$")

        def about_button_enabled(shot):
            check(about_button(shot) > 20, "the About button is not enabled again after OK")
        d.wait_shot("about-closed", about_button_enabled)

        d.key(main, "alt+h", "i")
        helpwin = d.wait_window("^Ombrelith Help$")
        d.screenshot("help")
        check(app.poll() is None, "the program ended after Help > Index")

        d.key(main, "alt+f", "x")
        wait_until(lambda: app.poll() is not None, 10, "the program to end after Exit")
        check(app.returncode == 0, f"exit status {app.returncode}")
        # The X server drops a client's windows when it sees its connection close, which
        # may come a moment after the process has ended.
        d.wait_no_window("^Ombrelith Help$", timeout=10)
        del helpwin


if __name__ == "__main__":
    run_tests([test_start_about_help_exit], sys.argv)
