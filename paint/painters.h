// painters.h - repainting the dirty rectangle of the window from the element table.
#pragma once

#include "os/os.h"

// Colours of the window itself.
enum : u32 {
    COLOR_BACKGROUND = 0xff555555,
    COLOR_INNER_FRAME = 0xff9b9b9b,
    COLOR_OUTER_BORDER = 0xff000000,
    HOVER_OVERLAY = 0x32ffffff,
};

struct Element;

// Repaints dirty_rect of the window's back buffer and presents it. Changes no
// state: the caller clears dirty_rect when this returns true. False when there
// is no usable back buffer; the rectangle then stays dirty, to be painted once
// the buffer is back.
bool paint_window(OsWindow* window);

// The part of dst this thread paints: the whole buffer, or its band of lines.
Rect paint_bounds(const Bitmap* dst);
// The part of dirty_rect inside paint_bounds: the clip of every painter.
Rect paint_clip(const Bitmap* dst);
// The count text of the top bar: "12 of 1,000 rows to rename", or while a
// filter is on (shown >= 0) "240 of 1,000 rows shown, 12 to rename";
// nothing for an empty list. Returns its length.
i32 status_count_text(char* out, i32 capacity, i32 to_rename, i32 rows, i32 shown);
// The four drawn parts of the name editor: EDIT_DELETE, EDIT_LEFT, EDIT_RIGHT, EDIT_SCROLLBAR.
void paint_editor_column(Bitmap* dst, u16 slot, const Element* element);
