// actions.cpp - what the elements do.
//
// Every action edits the file list (through rename/) or the interface state and
// then marks what it changed for repainting; an action that changes a value
// the settings file keeps sets settings_changed, and the application writes
// the file once the event is handled.
#include "ui/actions.h"

#include "os/input_state.h"
#include "rename/apply.h"
#include "rename/entries.h"
#include "rename/history.h"
#include "rename/name_rules.h"
#include "rename/sort.h"
#include "rename/transforms.h"
#include "rename/validate.h"
#include "ui/chrome.h"
#include "ui/editor.h"
#include "ui/elements.h"
#include "ui/ui_state.h"

// A button's edit of the rows is one step of the history; one that changed
// nothing leaves none.
static void begin_edit(u8 which) { history_record_rows(HISTORY_EDIT, which); }
static void end_edit() { history_drop_if_unchanged(); }

void sort_toggle_clicked(u8 mode) {
    if (mode == sort_mode) return;
    history_record_order();
    if (!set_sort_mode(mode)) return;
    settings_changed = 1;
    dirty_add_element(SLOT_EDITOR);
}

void lock_checkbox_clicked() {
    toggle_lock_extensions();
    if (lock_extensions) dirty_add_element(SLOT_EDITOR);  // selections were pulled back
    dirty_add_element(SLOT_CHECKBOX_LOCK_EXTENSIONS);
    settings_changed = 1;
}

void search_select(Str text, u8 add) {
    if (select_occurrences(text, add)) dirty_add_element(SLOT_EDIT_RIGHT);
    search_selections.count = 0;
    dirty_add_element(text_focus);
    text_focus = SLOT_EDIT_RIGHT;
}

void search_field_press() {
    text_focus = SLOT_INPUT_SEARCH;
    search_selections.count = 0;
    Selection all = {0, (i32)search_text.len};
    array_push(&search_selections, sizeof(Selection), &all);
    dirty_add_element(SLOT_INPUT_SEARCH);
}

void search_apply() { search_select(str_of(search_text), input_held(OS_KEY_CONTROL) ? 1 : 0); }

void element_action(u16 slot, u8 event) {
    if (slot == 0 || slot >= ELEMENT_COUNT) return;
    // A press anywhere moves or replaces the carets, or is a button: typing
    // after it is a step of its own.
    if (event == ELEMENT_PRESS) history_break();
    if (event == ELEMENT_PRESS && text_focus == SLOT_INPUT_SEARCH && slot != SLOT_INPUT_SEARCH) {
        search_selections.count = 0;
        text_focus = SLOT_EDIT_RIGHT;
        dirty_add_element(SLOT_INPUT_SEARCH);
    }
    u8 kind = element_table[slot].kind;
    if (is_window_chrome(kind)) {
        chrome_action(slot, event);
        return;
    }
    // Buttons, toggles and the check box act on a release over themselves only.
    bool click = event == ELEMENT_RELEASE && hovered_element == slot;
    switch (kind) {
    case BUTTON_RESTORE:
        if (click) {
            begin_edit(HISTORY_ROWS_NOT_ORIGINAL);
            restore_original_names();
            end_edit();
            dirty_add_element(SLOT_EDIT_RIGHT);
        }
        break;
    case BUTTON_REVERT:
        if (click) {
            begin_edit(HISTORY_ROWS_NOT_CURRENT);
            revert_changes();
            end_edit();
            dirty_add_element(SLOT_EDIT_RIGHT);
        }
        break;
    case BUTTON_SAVE:
        if (click) {
            apply_changes();
            // Undoing an Apply is not a matter of names in the list: after one
            // that ran, the history of edits starts again.
            if (!any_duplicate_name && !any_file_exists && !any_bad_name && entry_list.count > 0) history_clear();
            dirty_add_element(SLOT_EDITOR);
        }
        break;
    case TOGGLE_SORT_ADDED:
    case TOGGLE_SORT_OLD_NAME:
    case TOGGLE_SORT_NEW_NAME:
    case TOGGLE_SORT_EXTENSION:
        if (click) {
            sort_toggle_clicked((u8)(kind - TOGGLE_SORT_ADDED));
            dirty_add_element(slot);
        }
        break;
    case CHECKBOX_LOCK_EXTENSIONS:
        if (click) lock_checkbox_clicked();
        break;
    case BUTTON_SELECT_EXTENSIONS:
        if (click) {
            begin_edit(HISTORY_ROWS_ALL);
            if (select_extensions()) dirty_add_element(SLOT_EDIT_RIGHT);
            end_edit();
        }
        break;
    case BUTTON_SEARCH_APPLY:
        if (click) search_apply();
        break;
    case BUTTON_LOWERCASE:
        if (click) {
            begin_edit(HISTORY_ROWS_SELECTED);
            transform_lowercase();
            end_edit();
            dirty_add_element(SLOT_EDIT_RIGHT);
        }
        break;
    case BUTTON_UPPERCASE:
        if (click) {
            begin_edit(HISTORY_ROWS_SELECTED);
            transform_uppercase();
            end_edit();
            dirty_add_element(SLOT_EDIT_RIGHT);
        }
        break;
    case BUTTON_TITLECASE:
        if (click) {
            begin_edit(HISTORY_ROWS_SELECTED);
            transform_titlecase();
            end_edit();
            dirty_add_element(SLOT_EDIT_RIGHT);
        }
        break;
    case BUTTON_INCREMENTAL_0:
        if (click) {
            begin_edit(HISTORY_ROWS_SELECTED);
            insert_numbers(1, 0);
            end_edit();
            dirty_add_element(SLOT_EDIT_RIGHT);
        }
        break;
    case BUTTON_INDEX_0:
        if (click) {
            begin_edit(HISTORY_ROWS_SELECTED);
            insert_numbers(0, 0);
            end_edit();
            dirty_add_element(SLOT_EDIT_RIGHT);
        }
        break;
    case BUTTON_INCREMENTAL_1:
        if (click) {
            begin_edit(HISTORY_ROWS_SELECTED);
            insert_numbers(1, 1);
            end_edit();
            dirty_add_element(SLOT_EDIT_RIGHT);
        }
        break;
    case BUTTON_INDEX_1:
        if (click) {
            begin_edit(HISTORY_ROWS_SELECTED);
            insert_numbers(0, 1);
            end_edit();
            dirty_add_element(SLOT_EDIT_RIGHT);
        }
        break;
    case INPUT_SEARCH:
        if (event == ELEMENT_PRESS) search_field_press();
        break;
    case EDIT_DELETE:
    case EDIT_LEFT:
    case EDIT_RESIZER:
    case EDIT_RIGHT:
    case EDIT_SCROLLBAR:
        editor_action(slot, event);
        break;
    default:
        break;
    }
    // The tool buttons place or move selections: the names scroll sideways to show them.
    if (click && is_tool_button(kind)) editor_follow_carets();
}

static u8 cursor_for_kind(u8 kind) {
    // Handles and the move area do nothing in fullscreen, so they show no arrows.
    if (window_mode == WINDOW_MODE_FULLSCREEN && (is_scale_handle(kind) || kind == WINDOW_MOVE)) return OS_CURSOR_ARROW;
    switch (kind) {
    case WINDOW_SCALE_LEFT:
    case WINDOW_SCALE_RIGHT:
    case EDIT_RESIZER:
        return OS_CURSOR_SIZE_WE;
    case WINDOW_SCALE_TOP:
    case WINDOW_SCALE_BOTTOM:
        return OS_CURSOR_SIZE_NS;
    case WINDOW_SCALE_TOP_LEFT:
    case WINDOW_SCALE_BOTTOM_RIGHT:
        return OS_CURSOR_SIZE_NWSE;
    case WINDOW_SCALE_TOP_RIGHT:
    case WINDOW_SCALE_BOTTOM_LEFT:
        return OS_CURSOR_SIZE_NESW;
    case WINDOW_MOVE:
        return OS_CURSOR_SIZE_ALL;
    case WINDOW_CLOSE:
    case BUTTON_RESTORE:
    case BUTTON_REVERT:
    case BUTTON_SAVE:
        return OS_CURSOR_HAND;
    case INPUT_SEARCH:
        return OS_CURSOR_IBEAM;
    default:
        return is_tool_button(kind) ? OS_CURSOR_HAND : OS_CURSOR_ARROW;
    }
}

void update_cursor() { os_set_cursor(cursor_for_kind(element_table[hovered_element].kind)); }
