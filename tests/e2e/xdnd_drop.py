#!/usr/bin/python3
"""Drops files on an X window as a file manager does, through the XDND protocol (version 5):
the drag source owns XdndSelection, sends XdndEnter, XdndPosition and, once the target's
XdndStatus accepts, XdndDrop; it hands the target the text/uri-list it asks for and waits for
XdndFinished. Xvfb has no file manager to drag from: this stands in for one.

  xdnd_drop.py WINDOW X Y PATH...   drops PATH... (absolute) at screen point (X, Y) of WINDOW

Prints "accepted" or "refused" (the target's XdndStatus) and exits 0 when the exchange ran to
its end; 1 with a message when it did not. Needs python3-xlib (Debian's /usr/bin/python3).
"""
import sys
import time
import urllib.parse

from Xlib import X, display, protocol

TIMEOUT = 30


def main():
    window_id, x, y = int(sys.argv[1], 0), int(sys.argv[2]), int(sys.argv[3])
    paths = sys.argv[4:]
    d = display.Display()
    atom = lambda name: d.intern_atom(name)  # noqa: E731
    uri_list = atom("text/uri-list")
    selection = atom("XdndSelection")
    target = d.create_resource_object("window", window_id)
    source = d.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
    source.set_selection_owner(selection, X.CurrentTime)
    data = "".join("file://" + urllib.parse.quote(p.encode()) + "\r\n" for p in paths).encode()

    def send(name, values):
        values = (list(values) + [0] * 5)[:5]
        event = protocol.event.ClientMessage(window=target, client_type=atom(name),
                                             data=(32, values))
        target.send_event(event, event_mask=0)
        d.flush()

    def wait_for(wanted):
        """Handles events until the client message `wanted` arrives; answers selection
        requests meanwhile. Returns the message's data."""
        deadline = time.time() + TIMEOUT
        while time.time() < deadline:
            if not d.pending_events():
                time.sleep(0.02)
                continue
            e = d.next_event()
            if e.type == X.SelectionRequest:
                prop = e.property or e.target
                if e.target == uri_list:
                    e.requestor.change_property(prop, uri_list, 8, data)
                else:
                    prop = X.NONE
                notify = protocol.event.SelectionNotify(time=e.time, requestor=e.requestor,
                                                        selection=e.selection,
                                                        target=e.target, property=prop)
                e.requestor.send_event(notify)
                d.flush()
            elif e.type == X.ClientMessage and e.client_type == atom(wanted):
                return e.data[1]
        raise SystemExit(f"xdnd_drop: no {wanted} from window {window_id:#x}")

    src = source.id
    send("XdndEnter", [src, 5 << 24, uri_list])
    send("XdndPosition", [src, 0, (x << 16) | y, X.CurrentTime, atom("XdndActionCopy")])
    status = wait_for("XdndStatus")
    if not status[1] & 1:
        send("XdndLeave", [src])
        print("refused")
        return
    send("XdndDrop", [src, 0, X.CurrentTime])
    wait_for("XdndFinished")
    print("accepted")


if __name__ == "__main__":
    main()
