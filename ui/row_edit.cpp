// row_edit.cpp - the door for row edits: history, checks, repaint, carets.
#include "ui/row_edit.h"

#include "rename/file_data.h"
#include "rename/companions.h"
#include "rename/filter.h"
#include "rename/history.h"
#include "rename/pattern.h"
#include "rename/validate.h"
#include "ui/editor.h"
#include "ui/elements.h"
#include "ui/fill_line.h"
#include "ui/ui_state.h"

static void record(u8 group, u8 which) { ui.edit_opened_step = history_record_rows(group, which); }

void row_edit_begin(u8 kind) {
    ui.edit_kind = kind;
    ui.edit_opened_step = false;
    switch (kind) {
    case ROW_EDIT_TYPING:
        record(HISTORY_TYPING, HISTORY_ROWS_SELECTED);
        break;
    case ROW_EDIT_BACKSPACE:
        record(HISTORY_BACKSPACE, HISTORY_ROWS_SELECTED);
        break;
    case ROW_EDIT_DELETE_FORWARD:
        record(HISTORY_DELETE_FORWARD, HISTORY_ROWS_SELECTED);
        break;
    case ROW_EDIT_SELECTED:
        record(HISTORY_EDIT, HISTORY_ROWS_SELECTED);
        break;
    case ROW_EDIT_ALL:
        record(HISTORY_EDIT, HISTORY_ROWS_ALL);
        break;
    case ROW_EDIT_REVERT:
        record(HISTORY_EDIT, HISTORY_ROWS_NOT_CURRENT);
        break;
    case ROW_EDIT_RESTORE:
        record(HISTORY_EDIT, HISTORY_ROWS_NOT_ORIGINAL);
        break;
    case ROW_EDIT_SORT:
        history_record_order();
        break;
    case ROW_EDIT_CARETS:
    case ROW_EDIT_ADD:
        history_break();
        break;
    default:
        break;  // REMOVE, UNDO, APPLY keep their own account
    }
}

// Edits whose rows the history names (history_touched_rows).
static bool recorded(u8 kind) {
    switch (kind) {
    case ROW_EDIT_TYPING:
    case ROW_EDIT_BACKSPACE:
    case ROW_EDIT_DELETE_FORWARD:
    case ROW_EDIT_SELECTED:
    case ROW_EDIT_ALL:
    case ROW_EDIT_REVERT:
    case ROW_EDIT_RESTORE:
    case ROW_EDIT_UNDO:
        return true;
    }
    return false;
}

void row_edit_end(u8 changed) {
    const u8 kind = ui.edit_kind;
    ui.edit_kind = 0;
    // A step this edit opened that changed nothing goes again: an undo must
    // always change something. A step that typing merged into is kept.
    if (ui.edit_opened_step) history_drop_if_unchanged();
    ui.edit_opened_step = false;
    if (kind == ROW_EDIT_APPLY && (changed & ROWS_DISK)) history_clear();

    // The groups of the last regex search point into the names it searched.
    if (changed & (ROWS_NAMES | ROWS_LIST | ROWS_ORDER | ROWS_DISK)) match_table_clear();
    if (changed & ROWS_DISK) file_data_clear();  // the files were renamed: look at them again

    if (changed & ROWS_DISK) {
        check_duplicate_names();
        check_existing_files();
    } else if (changed & ROWS_LIST) {
        check_duplicate_names();
    } else if (changed & ROWS_NAMES) {
        // An edit the history recorded, or an undo, changed only the rows it
        // was about: the check looks at those again.
        check_duplicate_names_of(recorded(kind) ? history_touched_rows() : nullptr);
    }
    // The companions' new names follow their rows' names.
    if (changed & (ROWS_DISK | ROWS_NAMES | ROWS_LIST)) check_companion_names();
    // The filter decides again once rows came, went, moved or were renamed on
    // disk, and after undo (which may give hidden rows selections), never
    // while the names are typed: the row under the caret stays.
    // Companions' lines are made again with the rows they follow.
    if ((changed & (ROWS_LIST | ROWS_ORDER | ROWS_DISK)) || kind == ROW_EDIT_UNDO) {
        const bool was_indexed = row_filter.indexed != 0;
        filter_refresh();
        if (was_indexed || row_filter.indexed) {
            changed |= ROWS_LIST;                 // the view's lines are others: clamp and repaint
            dirty_add_element(SLOT_WINDOW_MOVE);  // the count of shown rows
        }
    } else if (changed & ROWS_SELECTIONS) {
        filter_park_hidden();  // no edit may give a hidden row a caret
    }

    if (changed & ROWS_DISK) {
        clamp_scroll();
        dirty_all();
    } else if (changed & (ROWS_LIST | ROWS_ORDER)) {
        clamp_scroll();
        dirty_add_element(SLOT_EDITOR);
    } else if (changed & ROWS_NAMES) {
        dirty_add_element(SLOT_EDIT_RIGHT);
    } else if (changed & ROWS_SELECTIONS) {
        dirty_add_view(SLOT_EDIT_RIGHT);
    }
    if (changed & ROWS_LIST) {
        dirty_add_element(SLOT_WINDOW_MOVE);  // the top bar counts the rows
        editor_update_folder_labels();        // rows of another folder came, or the last of one went
    }
    if (changed & ROWS_ORDER) ui.settings_changed = 1;  // the sort order is kept in the settings file
    // The names scroll sideways to show the carets an edit placed or moved,
    // unless the user placed them with the mouse where they look.
    if ((changed & (ROWS_NAMES | ROWS_SELECTIONS)) && !(changed & ROWS_KEEP_VIEW) && ui.text_focus == SLOT_EDIT_RIGHT)
        editor_follow_carets();
    // An open fill line previews the rows as they are now.
    if (changed != ROWS_UNCHANGED) template_changed();
}
