// x11_portal.h - the desktop's file chooser on Linux, without X11: the XDG
// desktop portal's FileChooser over D-Bus, and zenity or kdialog where no
// portal answers. Blocking calls, made from the chooser's own thread
// (x11_file_chooser.cpp); kept apart so they can be tested alone.
#pragma once

#include "os/x11_uri_list.h"

enum : u8 {
    X11_CHOOSER_CHOSEN = 0,     // files were chosen (the list may still be empty: none was local)
    X11_CHOOSER_CANCELLED = 1,  // the user closed the dialog without choosing
    X11_CHOOSER_NO_ANSWER = 2,  // nothing answered: no session bus, no portal, no such program
};

// Asks the portal on the session bus (DBUS_SESSION_BUS_ADDRESS) to open its
// chooser for several files, over the window `parent` ("x11:1a00007", may be
// ""), and waits for the user's answer. The chosen file:// URIs are decoded
// strictly (x11_decode_uri_list): other schemes, other hosts, broken escapes
// and 0 bytes are left out. `stop`, when set by another thread, ends the wait.
u8 x11_portal_open_files(const char* parent, const char* title, X11PathList* out, const volatile u8* stop);

// The same through zenity, then kdialog: each started without a shell, from
// an argument vector, and read from a pipe. Neither is handed a file name.
u8 x11_dialog_open_files(const char* title, X11PathList* out);

// zenity's answer: absolute paths joined by the separator "//", which no
// path it gives holds, and one newline after the last. Exposed for tests.
X11PathList x11_split_dialog_answer(const char* text, i64 size, const char* separator);
