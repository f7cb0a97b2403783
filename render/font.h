// font.h - the embedded fonts and icon sheet, and text drawing.
#pragma once

#include "os/os.h"

// Height of a line of editable text, and of its caret and selection marks: a row of the name editor.
enum { TEXT_ROW_HEIGHT = 18 };

struct Glyph {
    i32 x, y;  // top-left of the inked box in the atlas
    i32 w, h;
    i32 y_offset;  // rows from the top of the cell to the top of the box
};

struct Font {
    Glyph* glyphs;  // 256 records, null when the atlas did not decode
    Bitmap atlas;
    i32 max_width;
    i32 line_height;  // always 12
    i32 spacing;      // added after every glyph
    u8 outlined;      // its glyphs have a dark outline, so the glyphs beyond ASCII get one too
};

enum : i32 {
    PNG_OK = 0,
    PNG_ERROR = 1,
    PNG_TOO_SHORT = 2,
    PNG_NO_DATA = 3,
};

// Named rectangles of the icon sheet.
extern const Rect ICON_APP;
extern const Rect ICON_PIN;
extern const Rect ICON_MINIMIZE;
extern const Rect ICON_WINDOWIZE;
extern const Rect ICON_MAXIMIZE;
extern const Rect ICON_FULLSCREEN;
extern const Rect ICON_CLOSE;
extern const Rect ICON_DELETE_ROW;
extern const Rect ICON_UNCHECKED;
extern const Rect ICON_CHECKED;

extern Bitmap icon_sheet;
extern Font ui_font;
extern Font editor_font;

i32 image_from_png(Bitmap* out, Str data);
Font font_from_png(Str data, f32 spacing);
// The width of one column of the monospaced grid (a wide character takes two),
// at least 1: drawing, hit testing and the column guide all measure with it.
i32 font_cell_width(const Font* font);
// Pixels from a name column's left edge to its column 0.
i32 font_cell_inset(const Font* font);
void draw_text(Bitmap* dst, Rect clip, const Font* font, i32 x, i32 y, f32 opacity, u8 monospace, Str text);
void measure_text(Str text, i32* width, i32* height);  // in ui_font
// One editable line in editor_font into the window's back buffer. A pending
// selection (a block selection being dragged; -1 for none) is drawn only up to
// the name's last dot when lock_extension is set.
void draw_text_field(Bitmap* dst, Str text, const SelectionList* selections, i32 pending_anchor, i32 pending_caret,
                     Rect clip, i32 x, i32 y, i32 dx, i32 dy, u8 lock_extension);
// One selection of such a line: a caret when anchor equals caret, else a range.
// xs is the left edge of column 0, y the top of the row.
void draw_selection(Bitmap* dst, Rect clip, i32 xs, i32 y, i32 anchor_column, i32 caret_column);
