// ui_state.cpp - the state of the interface and the repaint requests.
#include "ui/ui_state.h"

#include <string.h>

#include "ui/elements.h"

// Holds the interface's shared state and gathers repaint requests into one rectangle, dirty_rect,
// which grows to cover each new request until something empties it. Requests that may follow a
// name change also set rename_count_stale, while dirty_add_view leaves it alone. ui_state_reset
// leaves the search field without a buffer, so search_state_init has to run after it to provide
// one.
OsWindow* main_window = nullptr;
Rect work_area = {0, 0, 0, 0};
i32 snap_distance = 16;
Rect saved_rect = {POSITION_UNSET, POSITION_UNSET, 750, 500};
Rect window_rect = {POSITION_UNSET, POSITION_UNSET, 750, 500};
u8 window_mode = WINDOW_MODE_WINDOWED;
u8 always_on_top = 0;
f32 column_split = 0.4f;
u16 text_focus = SLOT_EDIT_RIGHT;
u16 hovered_element = 0;
u16 active_element = 0;
Rect dirty_rect = {0, 0, 0, 0};
i32 rename_count = 0;
u8 rename_count_stale = 1;
u8 settings_changed = 0;
u8 close_requested = 0;

// The search field's text and selections live inside search_entry, so that the
// text field (which edits search_list) and everything that reads search_text
// see the same bytes; the two names refer to its fields.
FileEntry search_entry;
StrBuf& search_text = search_entry.new_name;
SelectionList& search_selections = search_entry.selections;
EntryList search_list = {1, 1, &search_entry};

void ui_state_reset() {
    work_area = Rect{0, 0, 0, 0};
    snap_distance = 16;
    saved_rect = Rect{POSITION_UNSET, POSITION_UNSET, 750, 500};
    window_rect = saved_rect;
    window_mode = WINDOW_MODE_WINDOWED;
    always_on_top = 0;
    column_split = 0.4f;
    text_focus = SLOT_EDIT_RIGHT;
    hovered_element = 0;
    active_element = 0;
    dirty_rect = Rect{0, 0, 0, 0};
    rename_count = 0;
    rename_count_stale = 1;
    settings_changed = 0;
    close_requested = 0;
    // Must come before the memset, which wipes the pointers to the field's buffers.
    entry_free(&search_entry);
    memset(&search_entry, 0, sizeof search_entry);
    search_list = EntryList{1, 1, &search_entry};
}

void search_state_init() {
    entry_free(&search_entry);
    memset(&search_entry, 0, sizeof search_entry);
    // Empty, with room for 64 bytes and the terminator.
    search_text.data = (char*)os_alloc(65);
    if (search_text.data) {
        search_text.data[0] = 0;
        // cap leaves out the terminator, hence 65 bytes for 64. If the allocation fails, data
        // stays null and cap stays 0 from the memset.
        search_text.cap = 64;
    }
    search_selections.items = (Selection*)os_alloc(16 * sizeof(Selection));
    search_selections.capacity = search_selections.items ? 16 : 0;
    search_selections.count = 0;
    search_list = EntryList{1, 1, &search_entry};
}

void dirty_add_rect(Rect r) {
    Rect& d = dirty_rect;
    // Zero width or height means nothing is pending. Merging with {0, 0, 0, 0} instead would
    // stretch the result to the window's origin.
    if (d.w == 0 || d.h == 0) {
        d = r;
        return;
    }
    if (r.x < d.x) {
        // The size grows before the origin moves, because the difference needs the old origin.
        // Merging {5, 12, 10, 30} into {10, 10, 20, 20} gives {5, 10, 25, 32}.
        d.w += d.x - r.x;
        d.x = r.x;
    }
    if (r.y < d.y) {
        d.h += d.y - r.y;
        d.y = r.y;
    }
    if (d.x + d.w < r.x + r.w) d.w = r.x + r.w - d.x;
    if (d.y + d.h < r.y + r.h) d.h = r.y + r.h - d.y;
    if (d.x < 0) {
        // Keeps the right edge in place: x -5 with w 30 becomes x 0 with w 25.
        d.w = d.x + d.w;
        d.x = 0;
    }
    if (d.y < 0) {
        d.h = d.y + d.h;
        d.y = 0;
    }
    if (window_rect.w < d.x + d.w) d.w = window_rect.w - d.x;
    if (window_rect.h < d.y + d.h) d.h = window_rect.h - d.y;
}

void dirty_add_view(u16 slot) {
    if (slot < ELEMENT_COUNT) dirty_add_rect(element_table[slot].rect);
}

void dirty_add_element(u16 slot) {
    if (slot >= ELEMENT_COUNT) return;
    if (slot == SLOT_EDITOR || slot == SLOT_EDIT_RIGHT) rename_count_stale = 1;
    dirty_add_rect(element_table[slot].rect);
}

void dirty_all() {
    // Starts at 0, 0 because dirty_rect is relative to the window, not the screen.
    dirty_rect = Rect{0, 0, window_rect.w, window_rect.h};
    rename_count_stale = 1;
}
