// fill_line.cpp - the search's switches and the fill line (fill_line.h).
#include "ui/fill_line.h"

#include <string.h>

#include "rename/file_data.h"
#include "rename/filter.h"
#include "rename/fill.h"
#include "rename/messages.h"
#include "rename/pattern.h"
#include "ui/editor.h"
#include "ui/elements.h"
#include "ui/layout.h"
#include "ui/row_edit.h"
#include "ui/ui_state.h"
#include "ui/work.h"

// Keeps the error state of the search field and the fill line, and runs both as row edits. A
// changed search pattern is checked only for its error, while search_run selects the matches
// between row_edit_begin and row_edit_end. The fill line's state is ui.template_open plus the
// parsed template in fill, which template_changed renews after typing and after row edits.
// Applying parses again, has any needed files read, then fills the rows and closes the line.
static void repaint_search() {
    dirty_add_view(SLOT_INPUT_SEARCH);
    dirty_add_view(SLOT_WINDOW_MOVE);  // the top bar shows the error
}

// A null or empty error clears the shown one. Longer text is cut to leave room for the closing
// zero.
static void set_search_error(const SearchError* error) {
    const i32 had = ui.search_error_len;
    ui.search_error_len = 0;
    if (error && error->len > 0) {
        const i32 n = error->len < (i32)sizeof ui.search_error - 1 ? error->len : (i32)sizeof ui.search_error - 1;
        memcpy(ui.search_error, error->text, (size_t)n);
        ui.search_error[n] = 0;
        ui.search_error_len = n;
    }
    // The old length counts too, so an error that has just gone is also painted away.
    if (had || ui.search_error_len) repaint_search();
}

void search_text_changed() {
    SearchError error = {};
    set_search_error(search_check_pattern(str_of(search_text), ui.search_options, &error) ? nullptr : &error);
}

void search_toggle(u8 option) {
    ui.search_options ^= option;
    dirty_add_view(option == SEARCH_REGEX ? SLOT_TOGGLE_SEARCH_REGEX : SLOT_TOGGLE_SEARCH_CASE);
    search_text_changed();
}

bool search_run(Str text, u8 add) {
    SearchError error = {};
    row_edit_begin(ROW_EDIT_CARETS);
    const u8 result = search_select_matches(text, ui.search_options, add, &error);
    // The edit is closed before the result is looked at, so a bad pattern also leaves no row edit
    // open.
    row_edit_end(result == SEARCH_SELECTED ? ROWS_SELECTIONS : ROWS_UNCHANGED);
    if (result == SEARCH_BAD_PATTERN) {
        set_search_error(&error);
        message_post(MESSAGE_ERROR, Str{error.len, error.text});
        return false;
    }
    set_search_error(nullptr);
    return true;
}

bool template_preview_active() { return ui.template_open && fill.ready && template_text.len > 0; }

// The scroll is clamped after the layout, since opening or closing the line changes the room the
// rows have.
static void relayout() {
    layout_all(ui.window_rect.w, ui.window_rect.h);
    clamp_scroll();
    dirty_all();
}

void template_changed() {
    if (!ui.template_open) return;
    const i32 had = ui.template_error_len;
    ui.template_error_len = 0;
    if (!fill_prepare(str_of(template_text))) {
        ui.template_error_len = fill.parsed.error_len;
        // Copies the whole buffer, so fill.parsed.error must be at least as large as
        // ui.template_error.
        memcpy(ui.template_error, fill.parsed.error, sizeof ui.template_error);
    }
    if (had || ui.template_error_len) {
        dirty_add_view(SLOT_INPUT_TEMPLATE);
        dirty_add_view(SLOT_WINDOW_MOVE);
    }
    dirty_add_view(SLOT_EDIT_RIGHT);
}

static void focus_template() {
    if (ui.text_focus == SLOT_INPUT_SEARCH) {
        search_selections.count = 0;
        dirty_add_view(SLOT_INPUT_SEARCH);
    }
    ui.text_focus = SLOT_INPUT_TEMPLATE;
    template_selections.count = 0;
    Selection all = {0, (i32)template_text.len};
    selection_list_push(&template_selections, all);
}

void template_line_close() {
    if (!ui.template_open) return;
    ui.template_open = 0;
    ui.template_error_len = 0;
    template_selections.count = 0;
    // Focus moves only if it was in the closing field; a user typing in the search stays there.
    if (ui.text_focus == SLOT_INPUT_TEMPLATE) ui.text_focus = SLOT_EDIT_RIGHT;
    fill_reset();
    relayout();
}

void template_line_toggle() {
    if (ui.template_open) {
        template_line_close();
        return;
    }
    // Set before the calls below: template_changed returns at once while the line is closed.
    ui.template_open = 1;
    file_data_recheck();  // files changed since the line was last open are read again
    focus_template();
    relayout();
    template_changed();
}

void template_preview_read() {
    if (!template_preview_active() || !fill_reads_files() || work_running()) return;
    // The lines the painter walks: from the one the scroll cuts, one more below.
    const Rect& r = element_table[SLOT_EDIT_RIGHT].rect;
    const i32 first = view.scroll_y > 0 ? (view.scroll_y - 1) / ROW_HEIGHT : 0;
    i32 rows[256];
    i32 n = 0;
    for (i32 i = first; i < shown_row_count() && n < (i32)(sizeof rows / sizeof rows[0]); i++) {
        if ((i - first - 1) * ROW_HEIGHT > r.h) break;
        if (n == 0 || rows[n - 1] != shown_row(i)) rows[n++] = shown_row(i);  // a row's companion lines share it
    }
    file_data_load_rows(fill_reads_exif(), rows, n);
}

void template_apply() {
    if (!ui.template_open) return;
    template_changed();  // the rows as they are now
    if (!fill.ready) {
        message_post(MESSAGE_ERROR, Str{ui.template_error_len, ui.template_error});
        return;
    }
    if (template_text.len == 0) return;
    // The files of every row to fill are read first; at length, in the
    // background (the fill follows when they are read).
    if (fill_reads_files() && file_data_to_read(fill_reads_exif()) > 0) {
        work_read_file_data(fill_reads_exif());
        return;
    }
    template_fill();
}

void template_fill() {
    // Checked again because the line may have been closed or the template changed while files were
    // read in the background.
    if (!ui.template_open || !fill.ready) return;
    // Set before row_edit_end, which scrolls to the carets only when the names have the focus.
    ui.text_focus = SLOT_EDIT_RIGHT;
    row_edit_begin(ROW_EDIT_SELECTED);
    const bool changed = fill_rows();
    row_edit_end(changed ? ROWS_NAMES | ROWS_SELECTIONS : ROWS_SELECTIONS);
    // Closed last: fill_reset must not run before fill_rows has used the template, and
    // row_edit_end prepares it once more while the line is open.
    template_line_close();
}
