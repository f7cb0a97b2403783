// chrome.h - the self-drawn window frame: scale handles, move area, window buttons.
#pragma once

#include "os/os.h"

enum { MIN_WINDOW_WIDTH = 250, MIN_WINDOW_HEIGHT = 40 };

extern Rect scale_start_rect;
extern Rect move_start_rect;

void set_window_mode(u8 mode);
void chrome_action(u16 slot, u8 event);  // scale handles, move area and window buttons
// When rename_count is stale, counts the rows again; the top bar, which shows
// the figure and the path of a row (whose name Apply may have changed), is
// repainted.
void update_rename_count();
