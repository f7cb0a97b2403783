// editor.cpp - what the five parts of the name editor do with element events.
//
// Rows have no state of their own: row r is the r-th row the filter shows,
// entry shown_row(r) of entry_list (entry r when every row is shown), drawn
// ROW_HEIGHT pixels high and scrolled up by scroll_y. The new-name column
// turns presses and releases into block selections (one column range in every
// row between the press and the release); the delete column removes runs of
// rows; the resizer moves column_split; the wheel and the scroll bar scroll.
#include "ui/editor.h"

#include <string.h>

#include "os/input_state.h"
#include "rename/entries.h"
#include "rename/filter.h"
#include "rename/history.h"
#include "rename/transforms.h"
#include "rename/validate.h"
#include "render/font.h"
#include "render/text_columns.h"
#include "ui/elements.h"
#include "ui/layout.h"
#include "ui/row_edit.h"
#include "ui/ui_state.h"

EditorView view;

void editor_state_reset() { view = EditorView{}; }

void clamp_scroll() {
    i32 visible = element_table[SLOT_EDITOR].rect.h - 2;
    i32 total = shown_row_count() * ROW_HEIGHT;
    if (visible > total - view.scroll_y) view.scroll_y = total - visible > 0 ? total - visible : 0;
    if (entry_list.count == 0) view.scroll_column = 0;
}

static InputPosition pointer_screen() {
    if (!input_state) return InputPosition{0, 0};
    return input_state->slots[INPUT_POINTER].position;
}

static i32 pointer_x() { return pointer_screen().x - ui.window_rect.x; }
static i32 pointer_y() { return pointer_screen().y - ui.window_rect.y; }

static i32 clamp_row(i32 r) {
    if (r < 0) return 0;
    if (r > shown_row_count() - 1) return shown_row_count() - 1;
    return r;
}

// Row under the pointer; may lie outside the list.
static i32 row_under_pointer() {
    return (pointer_y() - element_table[SLOT_EDIT_DELETE].rect.y + view.scroll_y - 1) / ROW_HEIGHT;
}

i32 column_advance() { return font_cell_width(&editor_font); }

i32 column_inset() { return font_cell_inset(&editor_font); }

// The column under the pointer, counted from column 0 of the names (the
// scrolled-out ones included).
static i32 column_under_pointer() {
    i32 adv = column_advance();
    i32 c = (pointer_x() - element_table[SLOT_EDIT_RIGHT].rect.x - column_inset() + adv / 2 - 2) / adv;
    return (c > 0 ? c : 0) + view.scroll_column;
}

// Caret positions a name column shows whole: columns 0 .. the result.
static i32 visible_columns(u16 slot) {
    i32 inside = element_table[slot].rect.w - 2 - column_inset() - 1;
    if (slot == SLOT_EDIT_LEFT) inside -= folder_label_room();
    return inside > 0 ? inside / column_advance() : 0;
}

Str folder_label(Str d) {
    i64 end = d.len;
    if (end > 0 && d.data[end - 1] == '/') end--;
    i64 start = end;
    while (start > 0 && d.data[start - 1] != '/') start--;
    if (start == end) return Str{d.len, d.data};  // "/" itself, or no folder
    return Str{end - start, d.data + start};
}

i32 folder_label_room() {
    const i32 third = element_table[SLOT_EDIT_LEFT].rect.w / 3;
    return view.folder_label_width < third ? view.folder_label_width : third;
}

static bool same_text(Str a, Str b) {
    return a.len == b.len && (a.len == 0 || memcmp(a.data, b.data, (size_t)a.len) == 0);
}

void editor_update_folder_labels() {
    bool many = false;
    i32 widest = 0;
    Str first = {0, nullptr}, last = {0, nullptr};
    for (i32 i = 0; i < entry_list.count; i++) {
        const Str d = entry_directory(entry_list.items[i]);
        if (i > 0 && same_text(d, last)) continue;  // the rows of a folder mostly come together
        last = d;
        if (i == 0) first = d;
        else if (!same_text(d, first)) many = true;
        i32 w = 0, h = 0;
        measure_text(folder_label(d), &w, &h);
        if (w > widest) widest = w;
    }
    // The painter keeps it to a third of the old names' column; a longer
    // label is cut, and the full path is in the top bar under the pointer.
    const i32 width = many ? widest + 12 : 0;
    if (width != view.folder_label_width) {
        view.folder_label_width = width;
        dirty_add_view(SLOT_EDIT_LEFT);
    }
}

// How far the names can scroll sideways: until the end of the widest name (and
// a caret behind it) reaches the right edge of its column.
static i32 widest_scroll() {
    i32 widest_new = 0, widest_old = 0;
    for (i32 i = 0; i < entry_list.count; i++) {
        const FileEntry& e = entry_list.items[i];
        i32 n = text_columns(str_of(e.new_name));
        i32 o = text_columns(str_of(e.current_name));
        if (n > widest_new) widest_new = n;
        if (o > widest_old) widest_old = o;
    }
    i32 a = widest_new - visible_columns(SLOT_EDIT_RIGHT);
    i32 b = widest_old - visible_columns(SLOT_EDIT_LEFT);
    i32 most = a > b ? a : b;
    return most > 0 ? most : 0;
}

// The horizontal wheel, or the wheel with Shift: notches to the right.
static void scroll_sideways(i32 notches) {
    i32 step = visible_columns(SLOT_EDIT_RIGHT) / 10;
    if (step < 2) step = 2;
    i64 c = (i64)view.scroll_column + (i64)step * notches;
    i32 most = widest_scroll();
    if (c > most) c = most;
    if (c < 0) c = 0;
    if ((i32)c != view.scroll_column) {
        view.scroll_column = (i32)c;
        dirty_add_view(SLOT_EDITOR);
    }
}

void editor_follow_carets() {
    const Rect& r = element_table[SLOT_EDIT_RIGHT].rect;
    const i32 visible = visible_columns(SLOT_EDIT_RIGHT);
    i32 lo = 0, hi = -1, lead = -1;
    const i32 first = view.scroll_y / ROW_HEIGHT;
    const i32 last = (view.scroll_y + r.h - 3) / ROW_HEIGHT;
    for (i32 i = first < 0 ? 0 : first; i <= last && i < shown_row_count(); i++) {
        const FileEntry& e = entry_list.items[shown_row(i)];
        if (e.selections.count == 0) continue;
        // A column grows with its offset: a row's extremes are those of its
        // first and last caret offsets, measured once each (measuring every
        // caret walks the name again for each one).
        i32 low = e.selections.items[0].caret, high = low;
        for (i32 k = 1; k < e.selections.count; k++) {
            const i32 at = e.selections.items[k].caret;
            if (at < low) low = at;
            if (at > high) high = at;
        }
        const Str name = str_of(e.new_name);
        const i32 c_low = text_column_of(name, low), c_high = text_column_of(name, high);
        if (lead == -1) {
            lead = text_column_of(name, e.selections.items[0].caret);
            lo = hi = lead;
        }
        if (c_low < lo) lo = c_low;
        if (c_high > hi) hi = c_high;
    }
    if (lead == -1) return;
    if (hi - lo > visible) lo = hi = lead;
    i32 column = view.scroll_column;
    if (lo < column) column = lo;
    else if (hi > column + visible) column = hi - visible;
    if (column != view.scroll_column) {
        view.scroll_column = column;
        dirty_add_view(SLOT_EDITOR);
    }
}

void update_path_row() {
    i32 row = -1, companion = -1;
    const u16 h = ui.hovered_element;
    if (h == SLOT_EDIT_DELETE || h == SLOT_EDIT_LEFT || h == SLOT_EDIT_RIGHT) {
        const Rect& r = element_table[h].rect;
        const i32 y = pointer_y();
        const i32 x = pointer_x();
        i32 at = row_under_pointer();
        bool inside = x >= r.x && x < r.x + r.w && y > r.y && y < r.y + r.h - 1;
        if (inside && at >= 0 && at < shown_row_count()) {
            row = shown_row(at);  // the entry
            companion = shown_companion(at);
        }
    }
    i32 id = row >= 0 ? entry_list.items[row].id : 0;
    if (row != view.path_row || id != view.path_row_id || companion != view.path_companion) {
        view.path_row = row;
        view.path_row_id = id;
        view.path_companion = companion;
        dirty_add_element(SLOT_WINDOW_MOVE);
    }
}

static void wheel(u16 slot) {
    i32 across = input_state ? input_state->slots[INPUT_WHEEL].position.x : 0;
    if (across == 0 && input_held(OS_KEY_SHIFT) && input_state) across = -input_state->slots[INPUT_WHEEL].position.y;
    if (across != 0) {
        scroll_sideways(across);
        return;
    }
    i32 visible = element_table[slot].rect.h - 2;
    i32 total = shown_row_count() * ROW_HEIGHT;
    if (total > visible) {
        i32 step = (i32)(visible * 0.1 / ROW_HEIGHT);
        if (step < 1) step = 1;
        i32 notches = input_state ? input_state->slots[INPUT_WHEEL].position.y : 0;
        i64 y = (i64)view.scroll_y - (i64)step * notches * ROW_HEIGHT;
        if (y < 0) y = 0;
        if (y > total - visible) y = total - visible;
        view.scroll_y = (i32)y;
    }
    dirty_add_view(SLOT_EDITOR);
}

static void scrollbar_drag() {
    i32 visible = element_table[SLOT_EDIT_SCROLLBAR].rect.h - 2;
    i32 total = shown_row_count() * ROW_HEIGHT;
    i32 old = view.scroll_y;
    if (total <= visible) {
        view.scroll_y = 0;
    } else {
        i32 range = total - visible;
        i32 track = visible - 2 * SCROLLBAR_PAD;
        f32 share = (f32)range / (f32)total;
        i32 thumb = (i32)((1.0 - share) * track);
        if (thumb < SCROLLBAR_MIN_THUMB) thumb = SCROLLBAR_MIN_THUMB;
        i32 dy = 0;
        if (input_state)
            dy = input_state->slots[INPUT_POINTER].position.y - input_state->slots[OS_BUTTON_LEFT].position.y;
        // In a bar shorter than the smallest thumb there is no room to move;
        // one pixel keeps the quotient finite.
        i32 room = track - thumb > 0 ? track - thumb : 1;
        f32 y = (f32)dy / (f32)room * (f32)range + (f32)view.scroll_at_press;
        if (y < 0) y = 0;
        if (y > (f32)range) y = (f32)range;
        view.scroll_y = (i32)y;
    }
    if (view.scroll_y != old) dirty_add_view(SLOT_EDITOR);
}

static void delete_column(u8 event) {
    i32 n = shown_row_count();
    switch (event) {
    case ELEMENT_PRESS: {
        i32 r = row_under_pointer();
        if (n == 0 || r < 0 || r > n - 1) view.press_row = view.hover_row = -1;
        else view.press_row = view.hover_row = r;
        dirty_add_element(SLOT_EDIT_DELETE);
    } break;
    case ELEMENT_HOVER:
    case ELEMENT_DRAG:
        view.hover_row = n == 0 ? -1 : clamp_row(row_under_pointer());
        dirty_add_element(SLOT_EDIT_DELETE);
        break;
    case ELEMENT_RELEASE:
        if (ui.hovered_element == SLOT_EDIT_DELETE && view.press_row != -1 && view.hover_row != -1 && n > 0) {
            i32 lo = view.press_row < view.hover_row ? view.press_row : view.hover_row;
            i32 hi = view.press_row < view.hover_row ? view.hover_row : view.press_row;
            // Files dropped during the drag may have re-sorted the list; never
            // reach past its end.
            lo = clamp_row(lo);
            hi = clamp_row(hi);
            row_edit_begin(ROW_EDIT_REMOVE);
            // Kept for undo. The shown rows of a filtered view are not
            // neighbours in the list: only they go, the hidden ones between stay.
            if (row_filter.indexed) {
                // The rows of those lines (a companion's line is no row of its own).
                i32* rows = (i32*)os_alloc((u32)((i64)(hi - lo + 1) * (i64)sizeof(i32)));
                i32 k = 0;
                for (i32 d = lo; rows && d <= hi; d++)
                    if (line_is_row(d)) rows[k++] = shown_row(d);
                if (rows) {
                    history_remove_row_set(rows, k);
                    os_free(rows);
                }
            } else {
                history_remove_rows(lo, hi - lo + 1);
            }
            row_edit_end(ROWS_LIST);
        }
        view.press_row = view.hover_row = -1;
        dirty_add_view(SLOT_EDITOR);
        break;
    case ELEMENT_WHEEL:
        wheel(SLOT_EDIT_DELETE);
        break;
    }
}

static void resizer(u8 event) {
    switch (event) {
    case ELEMENT_DRAG: {
        const Rect& left = element_table[SLOT_EDIT_LEFT].rect;
        i32 text_width = element_table[SLOT_EDIT_RESIZER].rect.w + left.w + element_table[SLOT_EDIT_RIGHT].rect.w;
        f32 ratio = (f32)(pointer_x() - left.x) / (f32)text_width;
        if (!(ratio > 0)) ratio = 0;  // also a zero-width editor's NaN
        if (ratio > 1) ratio = 1;
        ui.column_split = ratio;
        layout_editor();
        dirty_add_view(SLOT_EDITOR);
    } break;
    case ELEMENT_RELEASE:
        ui.settings_changed = 1;
        break;
    }
}

// Byte offset the mouse may select up to: where the keys stop too, so with
// the lock on a hidden file's name (".hidden") is all extension.
static i64 selectable_end(const StrBuf* name) { return edit_limit(name); }

// The cut chord (Alt, or Ctrl+Shift): cuts the byte range lo..hi out of the entry's selections.
static void cut_selections(FileEntry* entry, i32 lo, i32 hi) {
    SelectionList* list = &entry->selections;
    i32 count = list->count;
    for (i32 i = 0; i < count;) {
        Selection* s = &list->items[i];
        bool forward = s->anchor <= s->caret;
        i32 m = forward ? s->anchor : s->caret;
        i32 big = forward ? s->caret : s->anchor;
        bool remove = false;
        if (lo == hi) {
            remove = m == big && m == lo;
        } else if (lo > big || hi < m) {
            // outside the range
        } else if (lo <= m && hi >= big) {
            remove = true;
        } else if (lo <= m && m < hi && hi < big) {
            if (forward) s->anchor = hi;
            else s->caret = hi;
        } else if (m < lo && lo < big && big <= hi) {
            if (forward) s->caret = lo;
            else s->anchor = lo;
        } else if (m < lo && hi < big) {
            Selection tail = forward ? Selection{hi, big} : Selection{big, hi};
            if (forward) s->caret = lo;
            else s->anchor = lo;
            selection_list_push(list, tail);  // may move the items
        }
        if (remove) {
            array_remove_range(list, sizeof(Selection), i, 1);
            count--;
        } else {
            i++;
        }
    }
}

static void apply_block_selection() {
    if (entry_list.count == 0 || view.hover_row == -1 || view.press_row == -1 || view.press_column == -1) return;
    // Ctrl adds to the selections; Ctrl+Shift takes away, as a code editor's
    // add chord plus Shift does. Alt does the same where the window manager
    // leaves Alt-drag to the program (most take it for moving windows).
    bool cut = input_held(OS_KEY_ALT) || (input_held(OS_KEY_CONTROL) && input_held(OS_KEY_SHIFT));
    i32 first = view.press_row < view.hover_row ? view.press_row : view.hover_row;
    i32 last = view.press_row < view.hover_row ? view.hover_row : view.press_row;
    if (last > shown_row_count() - 1) last = shown_row_count() - 1;
    for (i32 r = first; r <= last; r++) {
        if (!line_is_row(r)) continue;  // a companion's line takes no selection
        FileEntry* entry = &entry_list.items[shown_row(r)];
        // The columns become character boundaries of the part the mouse may
        // select; a column inside a wide character moves to its start.
        Str reach = Str{selectable_end(&entry->new_name), entry->new_name.data};
        i32 start = (i32)text_offset_of_column(reach, view.press_column);
        i32 end = (i32)text_offset_of_column(reach, view.hover_column);
        if (cut) {
            cut_selections(entry, start < end ? start : end, start < end ? end : start);
        } else {
            Selection s = {start, end};
            entry_add_selection(entry, s);
            selections_normalize(entry);
        }
    }
}

static void mark_row_band(i32 row) {
    if (row == -1) return;
    const Rect& r = element_table[SLOT_EDIT_RIGHT].rect;
    dirty_add_rect(Rect{r.x, r.y + 1 - view.scroll_y + row * ROW_HEIGHT, r.w, ROW_HEIGHT});
}

static void mark_column_strip(i32 column) {
    if (column == -1) return;
    const Rect& r = element_table[SLOT_EDIT_RIGHT].rect;
    i32 x = r.x + column_inset() - 1 + (column - view.scroll_column) * column_advance();
    dirty_add_rect(Rect{x, r.y, 4, r.h});
}

static void new_name_column(u8 event) {
    if (event == ELEMENT_WHEEL) {
        wheel(SLOT_EDIT_RIGHT);
        return;
    }
    i32 old_row = view.hover_row, old_column = view.hover_column;
    if (entry_list.count == 0) {
        view.hover_row = view.hover_column = -1;
    } else {
        view.hover_row = clamp_row(row_under_pointer());
        view.hover_column = column_under_pointer();
    }
    switch (event) {
    case ELEMENT_PRESS:
        view.press_column = view.hover_column;
        view.press_row = view.hover_row;
        if (!input_held(OS_KEY_CONTROL) && !input_held(OS_KEY_ALT)) {
            row_edit_begin(ROW_EDIT_CARETS);
            for (i32 e = 0; e < entry_list.count; e++) entry_list.items[e].selections.count = 0;
            row_edit_end(ROWS_SELECTIONS | ROWS_KEEP_VIEW);
        }
        dirty_add_view(SLOT_EDIT_RIGHT);
        break;
    case ELEMENT_HOVER:
    case ELEMENT_DRAG: {
        bool row_changed = view.hover_row != old_row;
        bool column_changed = view.hover_column != old_column;
        if (row_changed && column_changed) {
            dirty_add_view(SLOT_EDIT_RIGHT);
        } else if (row_changed) {
            mark_row_band(view.hover_row);
            mark_row_band(old_row);
        } else if (column_changed) {
            mark_column_strip(view.hover_column);
            mark_column_strip(old_column);
        }
    } break;
    case ELEMENT_RELEASE:
        row_edit_begin(ROW_EDIT_CARETS);
        apply_block_selection();
        view.press_row = view.press_column = -1;
        row_edit_end(ROWS_SELECTIONS | ROWS_KEEP_VIEW);
        break;
    }
}

void editor_action(u16 slot, u8 event) {
    switch (slot) {
    case SLOT_EDIT_DELETE:
        delete_column(event);
        break;
    case SLOT_EDIT_LEFT:
        if (event == ELEMENT_WHEEL) wheel(slot);
        break;
    case SLOT_EDIT_RESIZER:
        resizer(event);
        break;
    case SLOT_EDIT_RIGHT:
        new_name_column(event);
        break;
    case SLOT_EDIT_SCROLLBAR:
        if (event == ELEMENT_PRESS) view.scroll_at_press = view.scroll_y;
        else if (event == ELEMENT_DRAG) scrollbar_drag();
        else if (event == ELEMENT_WHEEL) wheel(slot);
        break;
    }
}
