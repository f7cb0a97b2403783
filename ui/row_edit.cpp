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

// The history's group of an edit that changes rows, and which rows it may
// change; false for the edits that keep no step of rows.
static bool rows_step(u8 kind, u8* group, u8* which) {
    *group = HISTORY_EDIT;
    *which = HISTORY_ROWS_SELECTED;
    switch (kind) {
    case ROW_EDIT_TYPING:
        *group = HISTORY_TYPING;
        return true;
    case ROW_EDIT_BACKSPACE:
        *group = HISTORY_BACKSPACE;
        return true;
    case ROW_EDIT_DELETE_FORWARD:
        *group = HISTORY_DELETE_FORWARD;
        return true;
    case ROW_EDIT_SELECTED:
        return true;
    case ROW_EDIT_ALL:
        *which = HISTORY_ROWS_ALL;
        return true;
    case ROW_EDIT_REVERT:
        *which = HISTORY_ROWS_NOT_CURRENT;
        return true;
    case ROW_EDIT_RESTORE:
        *which = HISTORY_ROWS_NOT_ORIGINAL;
        return true;
    }
    return false;
}

void row_edit_begin(u8 kind) {
    ui.edit_kind = kind;
    ui.edit_opened_step = false;
    u8 group, which;
    if (rows_step(kind, &group, &which)) {
        ui.edit_opened_step = history_record_rows(group, which);
        return;
    }
    switch (kind) {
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

void row_edit_begin_rows(u8 kind) {
    u8 group, which;
    if (!rows_step(kind, &group, &which)) {
        row_edit_begin(kind);
        return;
    }
    ui.edit_kind = kind;
    ui.edit_opened_step = false;
    ui.edit_keep_pending = history_begin_rows(group, which);
    ui.edit_noting = false;
}

struct RowPass {
    bool (*edit)(void* context, i32 row);
    void* context;
    bool keep;
};

static void pass_piece(void* context, i32 piece) {
    const RowPass* pass = (const RowPass*)context;
    if (pass->keep) history_keep_piece(piece);
    if (!pass->edit) return;
    const PieceRange rows = os_piece_range(piece, entry_list.count, HISTORY_PIECE_ROWS);
    for (i32 r = rows.begin; r < rows.end; r++) {
        // Fetch the name and selections of a row further on in this piece
        // (rows of other pieces are being changed by other threads); a row
        // without a selection is left alone by every such edit.
        const i32 AHEAD = 32;
        if (r + AHEAD < rows.end && entry_list.items[r + AHEAD].selections.count > 0) {
            const FileEntry& ahead = entry_list.items[r + AHEAD];
            __builtin_prefetch(ahead.new_name.data);
            __builtin_prefetch(ahead.selections.items);
        }
        if (pass->edit(pass->context, r)) check_note_row(r);
    }
}

void row_edit_rows(bool (*edit)(void* context, i32 row), void* context) {
    if (!ui.edit_noting) {
        check_note_begin();
        ui.edit_noting = true;
    }
    RowPass pass = {edit, context, ui.edit_keep_pending};
    os_parallel_run(os_piece_count(entry_list.count, HISTORY_PIECE_ROWS), pass_piece, &pass);
    if (pass.keep) {
        ui.edit_keep_pending = false;
        ui.edit_opened_step = history_end_rows();
    }
}

// Edits whose rows the history names (history_touched_rows).
static bool recorded(u8 kind) {
    u8 group, which;
    return kind == ROW_EDIT_UNDO || rows_step(kind, &group, &which);
}

void row_edit_end(u8 changed) {
    // A record no pass took (the edit found nothing to change) is taken now,
    // and dropped below as a step that changed nothing.
    if (ui.edit_keep_pending) row_edit_rows(nullptr, nullptr);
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
    // Notes of an edit (or an undo) that no check took are no longer true of the rows.
    check_note_end();
    ui.edit_noting = false;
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
    if ((changed & (ROWS_NAMES | ROWS_SELECTIONS)) && !(changed & ROWS_KEEP_VIEW) && ui.text_focus == SLOT_EDIT_RIGHT) {
        editor_follow_carets();
    }
    // An open fill line previews the rows as they are now.
    if (changed != ROWS_UNCHANGED) template_changed();
}
