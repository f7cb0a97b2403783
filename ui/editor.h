// editor.h - the name editor: scrolling, row deletion, column resizing, block selection.
#pragma once

#include "os/os.h"

extern i32 scroll_y;
extern i32 scroll_column;  // columns of both name columns scrolled out on the left
extern i32 hover_row;
extern i32 press_row;
extern i32 hover_column;
extern i32 press_column;
extern i32 scroll_at_press;
extern i32 path_row;  // the row under the pointer in a name or delete column, whose path the top bar shows; -1 for none

void editor_state_reset();
void clamp_scroll();
void editor_action(u16 slot, u8 event);  // EDIT_DELETE .. EDIT_SCROLLBAR
// Scrolls both name columns sideways, as little as it takes, so that the
// carets of the rows in view are in view; when they are spread wider than
// the new-name column, the first of them.
void editor_follow_carets();
// Finds the row under the pointer again (the frame calls it before painting)
// and repaints the top bar when another row's path is to be shown there.
void update_path_row();
// Horizontal advance of one column of the monospaced names (at least 1).
i32 column_advance();
// Pixels from a name column's left edge to its column 0.
i32 column_inset();
