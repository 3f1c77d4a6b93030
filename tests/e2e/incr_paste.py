"""incr_paste.py SELECTION [TOTAL [PACE]]: another client of the display that
owns SELECTION and answers every request for its text, as UTF8_STRING or
STRING, with an INCR transfer of nines: each time the requestor takes a
piece, the next one is there. Without TOTAL, or with 0, the transfer never
ends; with it, it ends after TOTAL bytes, as a paste that stops just short
of a limit does. With PACE, the pieces are of one byte, each PACE seconds
after the last: a paste that trickles in, never idle long enough for Tk to
give it up. Prints "owned" once it owns the selection, "piece" as it sends
the first piece of a transfer, and "ended" as it ends each, and runs until
it is killed, or its X server ends."""

import sys
import time

from Xlib import X, Xatom, display, error, protocol

PIECE = 64 * 1024


def main(selection_name, total, pace):
    x = display.Display()
    window = x.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
    selection = x.intern_atom(selection_name)
    incr = x.intern_atom("INCR")
    texts = {x.intern_atom("UTF8_STRING"), Xatom.STRING}
    window.set_selection_owner(selection, X.CurrentTime)
    x.sync()
    print("owned", flush=True)
    transfers = {}  # (requestor, property): [the target, the bytes still to send]
    while True:
        event = x.next_event()
        if event.type == X.SelectionRequest:
            served = event.target in texts and event.property != X.NONE
            if served:
                event.requestor.change_attributes(event_mask=X.PropertyChangeMask)
                event.requestor.change_property(event.property, incr, 32, [total or PIECE])
                transfers[(event.requestor.id, event.property)] = [event.target, total]
            event.requestor.send_event(protocol.event.SelectionNotify(
                time=event.time, requestor=event.requestor, selection=event.selection,
                target=event.target, property=event.property if served else X.NONE))
        elif event.type == X.PropertyNotify and event.state == X.PropertyDelete:
            transfer = transfers.get((event.window.id, event.atom))
            if transfer is not None:
                target, left = transfer[0], transfer[1]
                size = PIECE if pace is None else 1
                piece = size if left is None else min(size, left)
                if pace is not None:
                    time.sleep(pace)
                if left is not None:
                    transfer[1] -= piece
                event.window.change_property(event.atom, target, 8, b"9" * piece)
                if len(transfer) == 2:
                    transfer.append("begun")
                    x.sync()
                    print("piece", flush=True)
                if piece == 0:  # the empty piece that ends the transfer
                    del transfers[(event.window.id, event.atom)]
                    x.sync()
                    print("ended", flush=True)
        x.flush()


if __name__ == "__main__":
    try:
        total = int(sys.argv[2]) if len(sys.argv) > 2 and sys.argv[2] != "0" else None
        main(sys.argv[1], total, float(sys.argv[3]) if len(sys.argv) > 3 else None)
    except error.ConnectionClosedError:
        pass
