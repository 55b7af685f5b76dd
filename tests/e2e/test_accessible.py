#!/usr/bin/env python3
"""The chart as a screen reader finds it: on a session bus of its own with the accessibility
bus (at-spi2-core), the program's accessible tree, read through AT-SPI with pyatspi, holds a
list whose items are the chart's bands, each named with its name, exact size and share."""

import os
import subprocess
import sys

from desktop import check, run_tests, wait_passing
from test_chart_text import FILES, RTL_NAME, open_fixture

# Runs under Debian's own Python, which has pyatspi: prints each list item's name, one a line,
# of every list in the main window ("Ombrelith ...") of the application named "ombrelith".
READER = r"""
import pyatspi
def walk(node, depth=0):
    if node is None or depth > 40:
        return
    if node.getRole() == pyatspi.ROLE_LIST_ITEM:
        print(node.name)
    for i in range(node.childCount):
        walk(node.getChildAtIndex(i), depth + 1)
desktop = pyatspi.Registry.getDesktop(0)
for i in range(desktop.childCount):
    app = desktop.getChildAtIndex(i)
    if app is not None and app.name == "ombrelith":
        for j in range(app.childCount):
            window = app.getChildAtIndex(j)
            if window is not None and window.name.startswith("Ombrelith"):
                walk(window)
"""


def session_bus(d):
    """Starts a private session bus for the desktop; returns its address."""
    proc = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                            env=d.env(), stdout=subprocess.PIPE, text=True)
    d.apps.append(proc)  # ended with the desktop
    return proc.stdout.readline().strip()


def test_bands_are_list_items(new_desktop, exe):
    with new_desktop() as d:
        bus = session_bus(d)
        check(bus, "no session bus")
        env = {"DBUS_SESSION_BUS_ADDRESS": bus, "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
               "NO_AT_BRIDGE": "0"}
        folder, win = open_fixture(d, exe, extra_env=env)
        expected = [f"{name if name != RTL_NAME else 'rtl_<U+202E>evil.txt'}, {size:,} bytes"
                    for name, size in FILES]

        def listed():
            out = subprocess.run(["/usr/bin/python3", "-c", READER], env=d.env(env),
                                 capture_output=True, text=True, timeout=120)
            items = [line for line in out.stdout.splitlines() if line]
            with open(os.path.join(d.artefacts, f"{d.name}-items.txt"), "w") as f:
                f.write(out.stdout + out.stderr)
            for e in expected:
                check(any(item.startswith(e + ", ") for item in items),
                      f"no accessible item {e!r}: {items} {out.stderr[-300:]}")
            check(any(item.endswith("% of F") for item in items), f"no share in {items}")
            return items
        items = wait_passing(listed, 60, interval=1.0)
        check(len(items) == len(FILES), f"{len(items)} items for {len(FILES)} bands: {items}")


if __name__ == "__main__":
    run_tests([test_bands_are_list_items], sys.argv)
