"""string_owner.py SELECTION TEXT [--broken-utf8]: another client of the
display that owns SELECTION and offers TEXT as STRING (Latin-1) alone, as
older X clients and some Java programs do: TARGETS lists only STRING, and a
request for any other target, UTF8_STRING among them, is refused. With
--broken-utf8 it offers UTF8_STRING too, and answers it with an INCR
transfer that sends one piece and then no more, as an owner that fails part
way through does. Prints "owned" once it owns the selection and "served"
each time it has served STRING, and runs until it is killed, or its X server
ends."""

import sys

from Xlib import X, Xatom, display, error, protocol


BROKEN_OFF = "broken off"


def main(selection_name, text, broken_utf8):
    x = display.Display()
    window = x.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
    selection = x.intern_atom(selection_name)
    targets = x.intern_atom("TARGETS")
    utf8 = x.intern_atom("UTF8_STRING")
    incr = x.intern_atom("INCR")
    started = set()  # the transfers of UTF8_STRING that have had their one piece
    window.set_selection_owner(selection, X.CurrentTime)
    x.sync()
    print("owned", flush=True)
    while True:
        event = x.next_event()
        if (event.type == X.PropertyNotify and event.state == X.PropertyDelete and
                (event.window.id, event.atom) in started):
            started.discard((event.window.id, event.atom))
            event.window.change_property(event.atom, utf8, 8, BROKEN_OFF.encode())
            x.flush()
        if event.type != X.SelectionRequest:
            continue
        served = event.property != X.NONE
        if served and event.target == targets:
            offered = [targets, utf8, Xatom.STRING] if broken_utf8 else [targets, Xatom.STRING]
            event.requestor.change_property(event.property, Xatom.ATOM, 32, offered)
        elif served and broken_utf8 and event.target == utf8:
            event.requestor.change_attributes(event_mask=X.PropertyChangeMask)
            event.requestor.change_property(event.property, incr, 32, [1024])
            started.add((event.requestor.id, event.property))
        elif served and event.target == Xatom.STRING:
            event.requestor.change_property(event.property, Xatom.STRING, 8,
                                            text.encode("latin-1"))
        else:
            served = False
        event.requestor.send_event(protocol.event.SelectionNotify(
            time=event.time, requestor=event.requestor, selection=event.selection,
            target=event.target, property=event.property if served else X.NONE))
        x.sync()
        if served and event.target == Xatom.STRING:
            print("served", flush=True)


if __name__ == "__main__":
    try:
        main(sys.argv[1], sys.argv[2], "--broken-utf8" in sys.argv[3:])
    except error.ConnectionClosedError:
        pass
