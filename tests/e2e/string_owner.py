"""string_owner.py SELECTION TEXT: another client of the display that owns
SELECTION and offers TEXT as STRING (Latin-1) alone, as older X clients and
some Java programs do: TARGETS lists only STRING, and a request for any other
target, UTF8_STRING among them, is refused. Prints "owned" once it owns the
selection, and runs until it is killed, or its X server ends."""

import sys

from Xlib import X, Xatom, display, error, protocol


def main(selection_name, text):
    x = display.Display()
    window = x.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
    selection = x.intern_atom(selection_name)
    targets = x.intern_atom("TARGETS")
    window.set_selection_owner(selection, X.CurrentTime)
    x.sync()
    print("owned", flush=True)
    while True:
        event = x.next_event()
        if event.type != X.SelectionRequest:
            continue
        served = event.property != X.NONE
        if served and event.target == targets:
            event.requestor.change_property(event.property, Xatom.ATOM, 32, [targets, Xatom.STRING])
        elif served and event.target == Xatom.STRING:
            event.requestor.change_property(event.property, Xatom.STRING, 8,
                                            text.encode("latin-1"))
        else:
            served = False
        event.requestor.send_event(protocol.event.SelectionNotify(
            time=event.time, requestor=event.requestor, selection=event.selection,
            target=event.target, property=event.property if served else X.NONE))
        x.flush()


if __name__ == "__main__":
    try:
        main(sys.argv[1], sys.argv[2])
    except error.ConnectionClosedError:
        pass
