// chrome.h - the self-drawn window frame: scale handles, move area, window buttons.
#pragma once

#include "os/os.h"

enum { MIN_WINDOW_WIDTH = 250, MIN_WINDOW_HEIGHT = 40 };

// What a drag of the window frame started from.
struct ChromeState {
    Rect scale_start_rect = {0, 0, 0, 0};
    Rect move_start_rect = {0, 0, 0, 0};
    u8 title_toggled = 0;  // the held press on the title bar was a double click
};

extern ChromeState chrome;

void chrome_state_reset();

void set_window_mode(u8 mode);
// The system window's client origin or size as the system reports it. False for
// what the program asked for itself (window_rect has it already); otherwise the
// rectangles follow: in windowed mode the saved rectangle too, marked for the
// settings file as a move or resize of the program's own is. A new size lays
// the window out again and repaints all of it.
bool follow_system_move(i32 x, i32 y);
bool follow_system_resize(i32 w, i32 h);
// The window manager changed the mode itself (OS_WINDOW_STATE_*): the program's
// mode follows, and the saved windowed rectangle stays for the way back.
bool follow_system_state(u8 state);
void chrome_action(u16 slot, u8 event);  // scale handles, move area and window buttons
// What a click on a window button (always on top, minimize, the three modes, close) does.
void chrome_button_clicked(u16 slot);
// When rename_count is stale, counts the rows again; the top bar, which shows
// the figure and the path of a row (whose name Apply may have changed), is
// repainted.
void update_rename_count();
// A message came or went (rename/messages.h): the top bar is laid out again,
// so the dismiss button takes its room or gives it back, and repainted.
void update_message_line();
