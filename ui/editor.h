// editor.h - the name editor: scrolling, row deletion, column resizing, block selection.
#pragma once

#include "os/os.h"

extern i32 scroll_y;
extern i32 hover_row;
extern i32 press_row;
extern i32 hover_column;
extern i32 press_column;
extern i32 scroll_at_press;

void editor_state_reset();
void clamp_scroll();
void editor_action(u16 slot, u8 event);  // EDIT_DELETE .. EDIT_SCROLLBAR
