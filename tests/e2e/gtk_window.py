"""Corvalet's window as GTK 3 builds it, for the screen reader's controls:
the same title, the same seven widgets in the same places, and buttons that
do what the program's do, with GTK's own accessibility, so that what a
screen reader says of it shows what it says of a toolkit that meets it as
GTK does. Not the program: its password comes from Python's secrets."""

import secrets
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402

# The alphabet's characters of one byte in UTF-8, all but °, £ and §: GTK 3's
# entry tells the screen reader that its text's one run of attributes ends a
# character short for each character of two bytes, and Orca, which speaks a
# text run by run, leaves out what lies past it.
ALPHABET = ("<>abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
            "&~#{([-|_@)]=+}$%*/;,?!.")


def box(window, kind, title, message):
    dialog = Gtk.MessageDialog(transient_for=window, modal=True, message_type=kind,
                               buttons=Gtk.ButtonsType.OK, text=message)
    dialog.set_title(title)
    # No window manager gives it the focus under the tests' X server, as one
    # would: it takes it once it is shown, as Tk's box does.
    dialog.connect("map-event", lambda widget, _event: widget.get_window().focus(0))
    dialog.run()
    dialog.destroy()
    # Nor the focus back to the window once it is closed, as one would.
    window.get_window().focus(0)


def main():
    window = Gtk.Window(title="Corvalet")
    window.set_default_size(383, 180)
    window.connect("destroy", Gtk.main_quit)
    fixed = Gtk.Fixed()
    window.add(fixed)
    credit = Gtk.Label(label="Made by the Corvalet developers")
    indication = Gtk.Label(label="Indicate the number of characters you want in your password.")
    count = Gtk.Entry(width_chars=4)
    output = Gtk.Entry(width_chars=30)
    # The instruction labels the count, as the program's relation says.
    indication.set_mnemonic_widget(count)
    generate = Gtk.Button(label="Generate")
    clear = Gtk.Button(label="Clear")
    copy = Gtk.Button(label="Copy")

    def on_generate(_button):
        text = count.get_text()
        if not text:
            box(window, Gtk.MessageType.ERROR, "Values Error", "Please enter a number of characters.")
        elif not text.isdigit():
            box(window, Gtk.MessageType.ERROR, "Values Error",
                "The amount of characters must be a number.")
        else:
            output.set_text("".join(secrets.choice(ALPHABET) for _ in range(int(text))))

    def on_copy(_button):
        if not output.get_text():
            box(window, Gtk.MessageType.ERROR, "Copy Error", "Please generate a password to copy it.")
            return
        Gtk.Clipboard.get_default(window.get_display()).set_text(output.get_text(), -1)
        box(window, Gtk.MessageType.INFO, "Password Copied!",
            "Your password has been copied to your clipboard.")

    def on_clear(_button):
        count.set_text("")
        output.set_text("")

    generate.connect("clicked", on_generate)
    copy.connect("clicked", on_copy)
    clear.connect("clicked", on_clear)
    # Made in the program's order, placed where it places them.
    for widget, x, y in ((credit, 0, 0), (generate, 165, 90), (clear, 120, 90), (copy, 230, 90),
                         (indication, 10, 20), (count, 180, 50), (output, 100, 130)):
        fixed.put(widget, x, y)
    # Tab follows the same order as the program's: the buttons, then the
    # fields.
    fixed.set_focus_chain([generate, clear, copy, count, output])
    window.show_all()
    Gtk.main()
    return 0


if __name__ == "__main__":
    sys.exit(main())
