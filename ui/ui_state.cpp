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
StrBuf& template_text = ui.template_entry.new_name;
SelectionList& template_selections = ui.template_entry.selections;
EntryList template_list = {1, 1, &ui.template_entry};

void ui_state_reset() {
    entry_free(&ui.search_entry);
    entry_free(&ui.palette_entry);
    entry_free(&ui.template_entry);
    ui = UiState{};
    search_list = EntryList{1, 1, &ui.search_entry};
    palette_list = EntryList{1, 1, &ui.palette_entry};
    template_list = EntryList{1, 1, &ui.template_entry};
}

// Empty, with room for 64 bytes and the terminator, and for 16 selections.
static void one_line_init(FileEntry* entry) {
    entry_free(entry);
    *entry = FileEntry{};
    entry->new_name.data = (char*)os_alloc(65);
    if (entry->new_name.data) {
        entry->new_name.data[0] = 0;
        entry->new_name.cap = 64;
    }
    entry->selections.items = (Selection*)os_alloc(16 * sizeof(Selection));
    entry->selections.capacity = entry->selections.items ? 16 : 0;
}

void search_state_init() {
    one_line_init(&ui.search_entry);
    one_line_init(&ui.template_entry);
    search_list = EntryList{1, 1, &ui.search_entry};
    template_list = EntryList{1, 1, &ui.template_entry};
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
