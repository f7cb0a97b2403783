// editor_painters.cpp - the name editor's four drawn columns: row-delete
// crosses, old names, new names with selections and carets, and the scroll bar.
//
// Row i of the view (entry shown_row(i): the filter may hide rows) has its
// top at y + 1 - scroll_y + 18 i in every column; the columns walk only the
// rows that reach into the element.
#include <string.h>

#include "base/tuning.h"
#include "os/input_state.h"
#include "paint/painters.h"
#include "rename/companions.h"
#include "rename/entries.h"
#include "rename/filter.h"
#include "rename/transforms.h"
#include "render/bitmap.h"
#include "render/font.h"
#include "rename/changes.h"
#include "rename/fill.h"
#include "ui/editor.h"
#include "ui/elements.h"
#include "ui/fill_line.h"
#include "ui/ui_state.h"
#include "ui/work.h"

enum : u32 {
    COLOR_COLUMN = 0xff373737,
    COLOR_STRIPE = 0xff414141,
    COLOR_CONFLICT_EVEN = 0xff8c3737,
    COLOR_CONFLICT_ODD = 0xff783232,
    COLOR_FAILED_EVEN = 0xff82642d,  // amber: the last Apply could not rename the row
    COLOR_FAILED_ODD = 0xff6e5528,
    COLOR_LOOKALIKE_EVEN = 0xff5a4682,  // violet: reads as another row's new name
    COLOR_LOOKALIKE_ODD = 0xff4d3c70,
    COLOR_DELETE_EVEN = 0xffff3c3c,
    COLOR_DELETE_ODD = 0xffc83c3c,
    COLOR_ROW_HOVER = 0x28ffffff,
    COLOR_ROW_HOVER_FRAME = 0x3cffffff,
    COLOR_COLUMN_GUIDE = 0x32ffffff,
    COLOR_THUMB = 0xff6e6e6e,
    COLOR_THUMB_HOT = 0xff878787,
    COLOR_EDITOR_BORDER = 0xff000000,
    COLOR_CHANGED_MARK = 0xff419b41,  // the green of "Apply changes"
    COLOR_MISSING_MARK = 0xffd2a03c,  // the preview lacks a value of the row's file
    COLOR_FOLDER_LABEL = 0xff2d2d2d,  // behind the folder label of an old name
    COMPANION_INDENT = 18,            // pixels a companion's line is indented under its row
};

static bool between(i32 i, i32 a, i32 b) { return a <= b ? (i >= a && i <= b) : (i >= b && i <= a); }

// Calls row(i, top) for every row that reaches into the element. The walk
// starts at the first row that can reach it: every row before (scroll_y - 1)
// / ROW_HEIGHT ends above the element, and a long list scrolled far down would
// otherwise cost a step per row above the view.
template <typename RowFn>
static void walk_rows(Rect r, RowFn row) {
    const i32 first = view.scroll_y > 0 ? (view.scroll_y - 1) / ROW_HEIGHT : 0;
    const i32 rows = shown_row_count();
    for (i32 i = first; i < rows; i++) {
        i32 top = r.y + 1 - view.scroll_y + i * ROW_HEIGHT;
        if (top >= r.y + r.h) break;
        if (top + ROW_HEIGHT > r.y) row(i, top);
    }
}

// Fills the column's inside d with the column colour, except the bands of the
// rows that band(i) gives an opaque colour (0 for none): those are filled in
// their turn by the row walk, so each of their pixels is written once. The
// plain order fills the whole inside first and paints the bands over it.
template <typename BandFn>
static void fill_column(Bitmap* dst, Rect d, Rect r, BandFn band) {
    if (tuning.paint_every_fill) {
        draw_rect(dst, d, d, COLOR_COLUMN);
        return;
    }
    i32 y = d.y;  // first line not yet filled or left to a band
    walk_rows(r, [&](i32 i, i32 top) {
        if (!band(i)) return;
        draw_rect(dst, d, Rect{d.x, y, d.w, top - y}, COLOR_COLUMN);
        y = top + ROW_HEIGHT;
    });
    draw_rect(dst, d, Rect{d.x, y, d.w, d.y + d.h - y}, COLOR_COLUMN);
}

// A label in `room` pixels: whole when it fits, else its front and "...".
static void draw_label(Bitmap* dst, Rect clip, i32 x, i32 y, i32 room, Str text) {
    i32 w = 0, h = 0;
    measure_text(text, &w, &h);
    if (w <= room) {
        draw_text(dst, clip, &ui_font, x, y, 0.6f, 0, text);
        return;
    }
    static const Str DOTS = {3, "..."};
    i32 dots = 0;
    measure_text(DOTS, &dots, &h);
    const Rect front = rect_intersect(clip, Rect{x, clip.y, room - dots, clip.h});
    draw_text(dst, front, &ui_font, x, y, 0.6f, 0, text);
    draw_text(dst, clip, &ui_font, x + room - dots, y, 0.6f, 0, DOTS);
}

// While the rows come from more than one folder, each old name has its
// folder's last part in front of it, dimmed in a darker band that does not
// scroll sideways; the names start after it, aligned in every row.
static void paint_left(Bitmap* dst, Rect d, Rect r, i32 tx, i32 ty, i32 sx) {
    auto band = [](i32 i) -> Color { return i % 2 == 0 ? COLOR_STRIPE : (Color)0; };
    fill_column(dst, d, r, band);
    const i32 lw = folder_label_room();
    const Rect names = rect_intersect(d, Rect{r.x + 1 + lw, r.y, r.w - 2 - lw, r.h});
    const Rect labels = rect_intersect(d, Rect{r.x + 1, r.y, lw - 2, r.h});
    const i32 label_dy = (ROW_HEIGHT - ui_font.line_height) / 2;
    walk_rows(r, [&](i32 i, i32 top) {
        if (Color c = band(i)) draw_rect(dst, d, Rect{r.x + 1, top, r.w - 2, ROW_HEIGHT}, c);
        const FileEntry* entry = &entry_list.items[shown_row(i)];
        const i32 k = shown_companion(i);
        if (lw > 0) {
            draw_rect(dst, labels, Rect{r.x + 1, top, lw - 2, ROW_HEIGHT}, COLOR_FOLDER_LABEL);
            if (k < 0) draw_label(dst, labels, r.x + 6, top + label_dy, lw - 12, folder_label(entry_directory(*entry)));
        }
        if (k >= 0) {  // a companion under its row: indented and dimmed
            draw_text(dst, names, &editor_font, r.x + 1 + lw + tx - sx + COMPANION_INDENT, top + ty, 0.5f, 1,
                      str_of(entry->companions->items[k].name));
            return;
        }
        draw_text(dst, names, &editor_font, r.x + 1 + lw + tx - sx, top + ty, 1.0f, 1, str_of(entry->current_name));
    });
}

// What an empty list says to do, centred in the new-names column: the two ways
// in, a drop and the command line.
static void paint_empty_hint(Bitmap* dst, Rect d, Rect r) {
    static const char* const empty[] = {"Drop files here", "or start it with: tarnwick FILE..."};
    // A filter that shows nothing says how to see the rows again.
    static const char* const none_shown[] = {"No row to show here", "F7 or \"All\" shows every row"};
    const char* const* lines = entry_list.count == 0 ? empty : none_shown;
    const i32 gap = 6;
    const i32 block = 2 * ui_font.line_height + gap;
    i32 y = r.y + (r.h - block) / 2;
    for (i32 k = 0; k < 2; k++) {
        Str text = str_make(lines[k], (i64)strlen(lines[k]));
        i32 w = 0, h = 0;
        measure_text(text, &w, &h);
        draw_text(dst, d, &ui_font, r.x + (r.w - w) / 2, y, 0.6f, 0, text);
        y += ui_font.line_height + gap;
    }
}

static void paint_right(Bitmap* dst, Rect d, Rect r, u16 slot, i32 tx, i32 ty, i32 sx) {
    const bool hovered = ui.hovered_element == slot;
    auto band_colour = [](i32 i) -> Color {
        const u32 flags = line_is_row(i) ? entry_list.items[shown_row(i)].flags : 0;
        if (flags & (ENTRY_DUPLICATE_NAME | ENTRY_FILE_EXISTS | ENTRY_BAD_NAME | ENTRY_COMPANION_CLASH))
            return i % 2 == 0 ? COLOR_CONFLICT_EVEN : COLOR_CONFLICT_ODD;
        if (flags & ENTRY_MOVE_FAILED) return i % 2 == 0 ? COLOR_FAILED_EVEN : COLOR_FAILED_ODD;
        if (flags & ENTRY_LOOKALIKE_NAME) return i % 2 == 0 ? COLOR_LOOKALIKE_EVEN : COLOR_LOOKALIKE_ODD;
        return i % 2 == 0 ? COLOR_STRIPE : (Color)0;
    };
    fill_column(dst, d, r, band_colour);
    const bool preview = template_preview_active();
    // The preview's name and selections of one row, reused row after row.
    StrBuf filled_name = {0, nullptr, 0};
    SelectionList filled = {0, 0, nullptr};
    walk_rows(r, [&](i32 i, i32 top) {
        const FileEntry* entry = &entry_list.items[shown_row(i)];
        Rect band = {r.x + 1, top, r.w - 2, ROW_HEIGHT};
        if (Color c = band_colour(i)) draw_rect(dst, d, band, c);
        if (hovered && i == view.hover_row) {
            draw_rect_blended(dst, d, band, COLOR_ROW_HOVER);
            draw_rect_blended(dst, d, Rect{r.x + 1, top, r.w - 2, 2}, COLOR_ROW_HOVER_FRAME);
            draw_rect_blended(dst, d, Rect{r.x + 1, top + 16, r.w - 2, 2}, COLOR_ROW_HOVER_FRAME);
            draw_rect_blended(dst, d, Rect{r.x + 1, top + 2, 2, 14}, COLOR_ROW_HOVER_FRAME);
            draw_rect_blended(dst, d, Rect{r.x + r.w - 3, top + 2, 2, 14}, COLOR_ROW_HOVER_FRAME);
        }
        const i32 k = shown_companion(i);
        if (k >= 0) {
            // The name it will have: its row's new name or stem and the rest of its own.
            char name[OS_PATH_CAPACITY];
            const i32 n = companion_new_name_into(entry, &entry->companions->items[k], name, (i32)sizeof name);
            const Str text = n >= 0 ? Str{n, name} : str_of(entry->companions->items[k].name);
            draw_text(dst, d, &editor_font, r.x + 1 + tx - sx + COMPANION_INDENT, top + ty, 0.5f, 1, text);
            return;
        }
        i32 pa = -1, pc = -1;
        if (between(i, view.press_row, view.hover_row)) {
            pa = view.press_column;
            pc = view.hover_column;
        }
        if (preview && entry->selections.count > 0) {
            // The fill line's preview: the name as the template would make it,
            // its filled texts selected. Nothing of the row changes.
            const u8 missing = fill_row_text(shown_row(i), &filled_name, &filled);
            draw_text_field(dst, str_of(filled_name), &filled, -1, -1, d, r.x + 1, top, tx - sx, ty, lock_extensions);
            if (missing) draw_rect(dst, d, Rect{r.x + r.w - 4, top + 1, 2, ROW_HEIGHT - 2}, COLOR_MISSING_MARK);
        } else {
            draw_text_field(dst, str_of(entry->new_name), &entry->selections, pa, pc, d, r.x + 1, top, tx - sx, ty,
                            lock_extensions);
        }
        // A row that Apply would rename has a bar at the column's left edge.
        if (entry_changed(entry)) draw_rect(dst, d, Rect{r.x + 1, top + 1, 2, ROW_HEIGHT - 2}, COLOR_CHANGED_MARK);
    });
    strbuf_free(&filled_name);
    selection_list_free(&filled);
    if (hovered && view.hover_column != -1) {
        const i32 advance = font_cell_width(&editor_font);
        draw_rect_blended(dst, d, Rect{r.x + tx + advance * view.hover_column - sx, r.y + 1, 2, r.h - 2},
                          COLOR_COLUMN_GUIDE);
    }
    // While a drop into an empty list is looked at, the top bar counts it: no
    // "Drop files here" under it.
    if (shown_row_count() == 0 && !(entry_list.count == 0 && work.kind == WORK_DROP)) paint_empty_hint(dst, d, r);
}

static void paint_delete(Bitmap* dst, Rect d, Rect r, u16 slot) {
    const bool hovered = ui.hovered_element == slot;
    const bool marking = view.press_row != -1 && hovered && ui.active_element == slot;
    const bool has_pointer = hovered && input_state;
    const i32 pointer_y = has_pointer ? input_state->slots[INPUT_POINTER].position.y - ui.window_rect.y : 0;
    const i32 icon_x = r.x + 1 + (ROW_HEIGHT - ICON_DELETE_ROW.w) / 2 + 1;
    const i32 icon_dy = (ROW_HEIGHT - ICON_DELETE_ROW.h) / 2;
    // A companion's line has no cross: it goes with its row.
    auto marked = [&](i32 i) { return marking && line_is_row(i) && between(i, view.press_row, view.hover_row); };
    auto band_colour = [&](i32 i) -> Color {
        if (marked(i)) return i % 2 == 0 ? COLOR_DELETE_EVEN : COLOR_DELETE_ODD;
        return i % 2 == 0 ? COLOR_STRIPE : (Color)0;
    };
    fill_column(dst, d, r, band_colour);
    walk_rows(r, [&](i32 i, i32 top) {
        Rect band = {r.x + 1, top, r.w - 2, ROW_HEIGHT};
        if (Color c = band_colour(i)) draw_rect(dst, d, band, c);
        if (marked(i)) {
            draw_bitmap(dst, d, &icon_sheet, ICON_DELETE_ROW, icon_x, top + icon_dy);
            return;
        }
        if (!line_is_row(i)) return;
        bool pointer_row = has_pointer && pointer_y >= top && pointer_y < top + ROW_HEIGHT;
        draw_bitmap_faded(dst, d, &icon_sheet, ICON_DELETE_ROW, icon_x, top + icon_dy, pointer_row ? 1.0f : 0.333f);
    });
}

static void paint_scrollbar(Bitmap* dst, Rect d, Rect r, u16 slot) {
    const i32 track_y = r.y + 1 + SCROLLBAR_PAD;
    const i32 track_len = (r.h - 2) - 2 * SCROLLBAR_PAD;
    const i32 content = shown_row_count() * ROW_HEIGHT;
    const i32 visible = r.h - 2;
    i32 top = track_y, len = track_len;
    if (content > visible) {
        f32 q = (f32)(content - visible) / (f32)content;
        len = (i32)((1.0 - (f64)q) * (f64)track_len);
        if (len < SCROLLBAR_MIN_THUMB) len = SCROLLBAR_MIN_THUMB;
        f32 at = (f32)view.scroll_y / (f32)(content - visible);
        top = (i32)((f32)(track_len - len) * at + (f32)track_y);
    }
    draw_rect(dst, d, d, COLOR_COLUMN);
    const bool hot = ui.hovered_element == slot || ui.active_element == slot;
    draw_rect(dst, d, Rect{r.x + 1 + SCROLLBAR_PAD, top, (r.w - 2) - 2 * SCROLLBAR_PAD, len},
              hot ? COLOR_THUMB_HOT : COLOR_THUMB);
}

void paint_editor_column(Bitmap* dst, u16 slot, const Element* e) {
    const Rect r = e->rect;
    const Rect clip = paint_clip(dst);
    const Rect d = rect_intersect(Rect{r.x + 1, r.y + 1, r.w - 2, r.h - 2}, clip);
    if (d.w > 0 && d.h > 0) {
        // Each column fills its own inside, around the row bands it paints.
        const i32 tx = font_cell_inset(&editor_font);
        const i32 ty = (ROW_HEIGHT - editor_font.line_height) / 2;
        // Both name columns are scrolled sideways by the same whole columns.
        const i32 sx = view.scroll_column * font_cell_width(&editor_font);
        switch (slot) {
        case SLOT_EDIT_DELETE:
            paint_delete(dst, d, r, slot);
            break;
        case SLOT_EDIT_LEFT:
            paint_left(dst, d, r, tx, ty, sx);
            break;
        case SLOT_EDIT_RIGHT:
            paint_right(dst, d, r, slot, tx, ty, sx);
            break;
        case SLOT_EDIT_SCROLLBAR:
            paint_scrollbar(dst, d, r, slot);
            break;
        default:
            break;
        }
    }
    const Rect border_clip = rect_intersect(r, clip);
    draw_rect(dst, border_clip, Rect{r.x, r.y, r.w, 1}, COLOR_EDITOR_BORDER);
    draw_rect(dst, border_clip, Rect{r.x, r.y, 1, r.h}, COLOR_EDITOR_BORDER);
    draw_rect(dst, border_clip, Rect{r.x + r.w - 1, r.y, 1, r.h}, COLOR_EDITOR_BORDER);
    draw_rect(dst, border_clip, Rect{r.x, r.y + r.h - 1, r.w, 1}, COLOR_EDITOR_BORDER);
}
