#!/usr/bin/python3
"""A real drag source for the end-to-end tests: a small GTK 3 window that
offers the files named on its command line as text/uri-list, the way a file
manager does. The test drags from it with xdotool. Arguments with "://" are
passed on as URIs unchanged. The text targets are offered first and make the
type list longer than three, as many sources do.

Prints "ready WINDOW_ID" once the window is shown, "begin" when the drag has
started, "accepted" when a target under the pointer said it takes the drop,
"data" when the target asked for the files, and "end" when the drag is over. Exits after the drag or after
the time limit (first argument, seconds)."""
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402


def main():
    limit = float(sys.argv[1])
    uris = [arg if "://" in arg else GLib.filename_to_uri(arg, None) for arg in sys.argv[2:]]

    window = Gtk.Window(title="tarnwick drag source")
    window.set_default_size(160, 120)
    window.move(40, 40)
    box = Gtk.EventBox()
    box.add(Gtk.Label(label="drag me"))
    window.add(box)

    TEXT, URIS = 1, 2
    targets = Gtk.TargetList.new([])
    targets.add_text_targets(TEXT)
    targets.add_uri_targets(URIS)
    box.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY | Gdk.DragAction.MOVE)
    box.drag_source_set_target_list(targets)

    def on_data_get(_widget, _context, data, info, _time):
        if info == URIS:
            data.set_uris(uris)
            print("data", flush=True)
        else:
            data.set_text("\n".join(sys.argv[2:]), -1)
            print("text", flush=True)

    def on_begin(_widget, context):
        print("begin", flush=True)

        def on_action(ctx, action):
            if action:
                print("accepted", flush=True)

        context.connect("action-changed", on_action)

    def on_end(_widget, _context):
        print("end", flush=True)
        GLib.timeout_add(300, Gtk.main_quit)

    box.connect("drag-begin", on_begin)
    box.connect("drag-data-get", on_data_get)
    box.connect("drag-end", on_end)

    def on_mapped(_widget, _event):
        print("ready %d" % window.get_window().get_xid(), flush=True)

    window.connect("map-event", on_mapped)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    GLib.timeout_add(int(limit * 1000), Gtk.main_quit)
    Gtk.main()


if __name__ == "__main__":
    main()
