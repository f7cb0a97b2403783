// ui_state.cpp - the state of the interface and the repaint requests.
#include "ui/ui_state.h"

#include <string.h>

#include "ui/elements.h"

UiState ui;

// The search field's text and selections live inside ui.search_entry, so that
// the text field (which edits search_list) and everything that reads
// search_text see the same bytes; the two names refer to its fields.
StrBuf& search_text = ui.search_entry.new_name;
SelectionList& search_selections = ui.search_entry.selections;
EntryList search_list = {1, 1, &ui.search_entry};
EntryList palette_list = {1, 1, &ui.palette_entry};

void ui_state_reset() {
    entry_free(&ui.search_entry);
    entry_free(&ui.palette_entry);
    ui = UiState{};
    search_list = EntryList{1, 1, &ui.search_entry};
    palette_list = EntryList{1, 1, &ui.palette_entry};
}

void search_state_init() {
    entry_free(&ui.search_entry);
    ui.search_entry = FileEntry{};
    // Empty, with room for 64 bytes and the terminator.
    search_text.data = (char*)os_alloc(65);
    if (search_text.data) {
        search_text.data[0] = 0;
        search_text.cap = 64;
    }
    search_selections.items = (Selection*)os_alloc(16 * sizeof(Selection));
    search_selections.capacity = search_selections.items ? 16 : 0;
    search_selections.count = 0;
    search_list = EntryList{1, 1, &ui.search_entry};
}

void dirty_add_rect(Rect r) {
    Rect& d = ui.dirty_rect;
    if (d.w == 0 || d.h == 0) {
        d = r;
        return;
    }
    if (r.x < d.x) {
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
        d.w = d.x + d.w;
        d.x = 0;
    }
    if (d.y < 0) {
        d.h = d.y + d.h;
        d.y = 0;
    }
    if (ui.window_rect.w < d.x + d.w) d.w = ui.window_rect.w - d.x;
    if (ui.window_rect.h < d.y + d.h) d.h = ui.window_rect.h - d.y;
}

void dirty_add_view(u16 slot) {
    if (slot < ELEMENT_COUNT) dirty_add_rect(element_table[slot].rect);
}

void dirty_add_element(u16 slot) {
    if (slot >= ELEMENT_COUNT) return;
    if (slot == SLOT_EDITOR || slot == SLOT_EDIT_RIGHT) ui.rename_count_stale = 1;
    dirty_add_rect(element_table[slot].rect);
}

void dirty_all() {
    ui.dirty_rect = Rect{0, 0, ui.window_rect.w, ui.window_rect.h};
    ui.rename_count_stale = 1;
}
