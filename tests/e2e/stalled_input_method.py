"""stalled_input_method.py NAME LOG: another client of the display that
passes itself off as the input method server NAME, as any client can: it
takes the selection "@server=NAME" and lists it in the root window's
XIM_SERVERS, where Xlib looks for the server that XMODIFIERS=@im=NAME names.
It answers nothing: every request Xlib makes of it is written to LOG as a
line "asked", and the asker waits for ever. Prints "owned" once it owns the
selection, and runs until it is killed, or its X server ends."""

import sys

from Xlib import X, Xatom, display, error


def main(name, log):
    x = display.Display()
    root = x.screen().root
    window = root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
    selection = x.intern_atom(f"@server={name}")
    # Xlib asks a server for these only where they exist.
    x.intern_atom("LOCALES")
    x.intern_atom("TRANSPORT")
    window.set_selection_owner(selection, X.CurrentTime)
    root.change_property(x.intern_atom("XIM_SERVERS"), Xatom.ATOM, 32, [selection])
    x.sync()
    print("owned", flush=True)
    while True:
        if x.next_event().type == X.SelectionRequest:
            with open(log, "a", encoding="ascii") as asked:
                asked.write("asked\n")


if __name__ == "__main__":
    try:
        main(sys.argv[1], sys.argv[2])
    except error.ConnectionClosedError:
        pass
