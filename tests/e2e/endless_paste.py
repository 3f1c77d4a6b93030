"""endless_paste.py SELECTION: another client of the display that owns
SELECTION and answers every request for its text, as UTF8_STRING or STRING,
with an INCR transfer that never ends: each time the requestor takes a piece,
the next one is there. Runs until it is killed, or its X server ends."""

import sys

from Xlib import X, Xatom, display, error, protocol

PIECE = b"9" * (64 * 1024)


def main(selection_name):
    x = display.Display()
    window = x.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
    selection = x.intern_atom(selection_name)
    incr = x.intern_atom("INCR")
    texts = {x.intern_atom("UTF8_STRING"), Xatom.STRING}
    window.set_selection_owner(selection, X.CurrentTime)
    x.sync()
    transfers = {}  # (requestor, property): the target being sent
    while True:
        event = x.next_event()
        if event.type == X.SelectionRequest:
            served = event.target in texts and event.property != X.NONE
            if served:
                event.requestor.change_attributes(event_mask=X.PropertyChangeMask)
                event.requestor.change_property(event.property, incr, 32, [len(PIECE)])
                transfers[(event.requestor.id, event.property)] = event.target
            event.requestor.send_event(protocol.event.SelectionNotify(
                time=event.time, requestor=event.requestor, selection=event.selection,
                target=event.target, property=event.property if served else X.NONE))
        elif event.type == X.PropertyNotify and event.state == X.PropertyDelete:
            target = transfers.get((event.window.id, event.atom))
            if target is not None:
                event.window.change_property(event.atom, target, 8, PIECE)
        x.flush()


if __name__ == "__main__":
    try:
        main(sys.argv[1])
    except error.ConnectionClosedError:
        pass
