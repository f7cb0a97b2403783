// actions.cpp - what the elements do.
//
// Every action that changes the rows goes through the door (ui/row_edit.h),
// which records the history, runs the checks and marks the repaint; the others
// change the interface state and mark what they changed. An action that
// changes a value the settings file keeps sets ui.settings_changed, and the
// application writes the file once the event is handled.
#include "ui/actions.h"

#include "os/input_state.h"
#include "rename/apply.h"
#include "rename/companions.h"
#include "rename/entries.h"
#include "rename/filter.h"
#include "rename/history.h"
#include "rename/pattern.h"
#include "rename/messages.h"
#include "rename/name_rules.h"
#include "rename/sort.h"
#include "rename/transforms.h"
#include "rename/validate.h"
#include "ui/chrome.h"
#include "ui/commands.h"
#include "ui/editor.h"
#include "ui/elements.h"
#include "ui/fill_line.h"
#include "ui/row_edit.h"
#include "ui/ui_state.h"
#include "ui/work.h"

// The case and numbering buttons: what each does to the selected rows. A new
// transform is one function in rename/transforms and one row here.
static void number_incremental_0() { insert_numbers(1, 0); }
static void number_incremental_1() { insert_numbers(1, 1); }
static void number_index_0() { insert_numbers(0, 0); }
static void number_index_1() { insert_numbers(0, 1); }

struct TransformButton {
    u16 slot;
    void (*run)();
};

static const TransformButton transform_buttons[] = {
    {SLOT_BUTTON_UPPERCASE, transform_uppercase},
    {SLOT_BUTTON_LOWERCASE, transform_lowercase},
    {SLOT_BUTTON_TITLECASE, transform_titlecase},
    {SLOT_BUTTON_INCREMENTAL_0, number_incremental_0},
    {SLOT_BUTTON_INCREMENTAL_1, number_incremental_1},
    {SLOT_BUTTON_INDEX_0, number_index_0},
    {SLOT_BUTTON_INDEX_1, number_index_1},
};

static bool run_transform(u16 slot) {
    for (const TransformButton& t : transform_buttons) {
        if (t.slot != slot) continue;
        row_edit_begin(ROW_EDIT_SELECTED);
        t.run();
        row_edit_end(ROWS_NAMES | ROWS_SELECTIONS);
        return true;
    }
    return false;
}

void sort_toggle_clicked(u8 mode) {
    if (mode == sort_mode) return;
    row_edit_begin(ROW_EDIT_SORT);
    row_edit_end(set_sort_mode(mode) ? ROWS_ORDER : ROWS_UNCHANGED);
}

void lock_checkbox_clicked() {
    row_edit_begin(ROW_EDIT_CARETS);
    toggle_lock_extensions();
    row_edit_end(lock_extensions ? ROWS_SELECTIONS : ROWS_UNCHANGED);  // selections were pulled back
    dirty_add_view(SLOT_CHECKBOX_LOCK_EXTENSIONS);
    ui.settings_changed = 1;
}

void search_select(Str text, u8 add) {
    // A pattern that does not compile keeps the focus in the field, to be mended.
    if (!search_run(text, add)) return;
    dirty_add_view(ui.text_focus);
    search_selections.count = 0;
    ui.text_focus = SLOT_EDIT_RIGHT;
    // With the fill line open the template comes next: it takes the typing.
    if (ui.template_open) {
        ui.text_focus = SLOT_INPUT_TEMPLATE;
        template_selections.count = 0;
        Selection end = {(i32)template_text.len, (i32)template_text.len};
        selection_list_push(&template_selections, end);
        dirty_add_view(SLOT_INPUT_TEMPLATE);
    }
}

void search_field_press() {
    ui.text_focus = SLOT_INPUT_SEARCH;
    search_selections.count = 0;
    Selection all = {0, (i32)search_text.len};
    selection_list_push(&search_selections, all);
    dirty_add_view(SLOT_INPUT_SEARCH);
}

void search_apply() { search_select(str_of(search_text), input_held(OS_KEY_CONTROL) ? 1 : 0); }

DropResult drop_files(const char* paths, u8 recursive) {
    row_edit_begin(ROW_EDIT_ADD);  // typing after a drop is a step of its own
    const i32 before = entry_list.count;
    const DropResult result = add_dropped_paths(paths, recursive);
    if (entry_list.count != before) sort_entries();
    row_edit_end(entry_list.count != before ? ROWS_LIST : ROWS_UNCHANGED);
    return result;
}

void companions_checkbox_clicked() {
    // Turned on, the rows' folders are looked at again; off, the companions go.
    row_edit_begin(ROW_EDIT_CARETS);
    companions_enabled = companions_enabled ? 0 : 1;
    if (companions_enabled) find_companions(0);
    else clear_companions();
    row_edit_end(ROWS_LIST);
    dirty_add_view(SLOT_CHECKBOX_COMPANIONS);
    ui.settings_changed = 1;
}

void add_files_clicked() {
    // The choice comes back later as a drop (drop_files).
    static const char title[] = "Add files to rename";
    switch (os_open_file_chooser(ui.main_window, Str{(i64)sizeof title - 1, title})) {
    case OS_CHOOSER_NONE:
        message_postf(MESSAGE_ERROR,
                      "No file chooser answered: drop files on the window, or install "
                      "xdg-desktop-portal or zenity");
        break;
    case OS_CHOOSER_BUSY:
        message_postf(MESSAGE_INFO, "The file chooser is open already");
        break;
    default:
        break;
    }
}

void filter_step(i32 step) {
    filter_choose((u8)((row_filter.mode + FILTER_COUNT + step % FILTER_COUNT) % FILTER_COUNT));
}

void filter_choose(u8 mode) {
    if (mode == row_filter.mode) return;
    row_edit_begin(ROW_EDIT_CARETS);  // typing after a switch is a step of its own
    filter_set(mode);
    view.hover_row = view.press_row = view.block_first = view.block_last = -1;
    row_edit_end(ROWS_UNCHANGED);
    clamp_scroll();
    // The rows and the count of shown rows; no name changed, so the count of
    // rows to rename is not taken again.
    dirty_add_view(SLOT_ROOT);
}

void apply_clicked() {
    work_apply();  // the moves on a thread of their own when they take long
}

void element_action(u16 slot, u8 event) {
    if (slot == 0 || slot >= ELEMENT_COUNT) return;
    // A press outside the open palette closes it, as a click outside a popup does.
    if (event == ELEMENT_PRESS && ui.palette_open && slot != SLOT_PALETTE) palette_close();
    if (event == ELEMENT_PRESS) element_press_effects(slot);
    if (is_window_chrome(element_table[slot].kind)) {
        chrome_action(slot, event);
        return;
    }
    // Buttons, toggles and the check box act on a release over themselves only.
    if (event == ELEMENT_RELEASE && ui.hovered_element == slot) element_clicked(slot);
    switch (slot) {
    case SLOT_INPUT_SEARCH:
        if (event == ELEMENT_PRESS) search_field_press();
        break;
    case SLOT_INPUT_TEMPLATE:
        if (event == ELEMENT_PRESS) {
            ui.text_focus = SLOT_INPUT_TEMPLATE;
            template_selections.count = 0;
            Selection all = {0, (i32)template_text.len};
            selection_list_push(&template_selections, all);
            dirty_add_view(SLOT_INPUT_TEMPLATE);
        }
        break;
    case SLOT_EDIT_DELETE:
    case SLOT_EDIT_LEFT:
    case SLOT_EDIT_RESIZER:
    case SLOT_EDIT_RIGHT:
    case SLOT_EDIT_SCROLLBAR:
        editor_action(slot, event);
        break;
    case SLOT_PALETTE:
        palette_action(event);
        break;
    default:
        break;
    }
}

void element_clicked(u16 slot) {
    if (slot == 0 || slot >= ELEMENT_COUNT) return;
    if (element_table[slot].kind == KIND_WINDOW_BUTTON) {
        chrome_button_clicked(slot);
        return;
    }
    if (run_transform(slot)) return;
    switch (slot) {
    case SLOT_BUTTON_RESTORE:
        row_edit_begin(ROW_EDIT_RESTORE);
        restore_original_names();
        row_edit_end(ROWS_NAMES | ROWS_SELECTIONS);
        break;
    case SLOT_BUTTON_REVERT:
        row_edit_begin(ROW_EDIT_REVERT);
        revert_changes();
        row_edit_end(ROWS_NAMES | ROWS_SELECTIONS);
        break;
    case SLOT_BUTTON_SAVE:
        apply_clicked();
        break;
    case SLOT_MESSAGE_DISMISS:
        message_dismiss();
        break;
    case SLOT_BUTTON_CANCEL_WORK:
        work_cancel();
        break;
    case SLOT_MESSAGE_FINISH:
        if (!element_hidden(slot)) work_finish_stopped();  // only beside the message of a stopped Apply
        break;
    case SLOT_MESSAGE_TAKE_BACK:
        if (!element_hidden(slot)) work_take_back_stopped();
        break;
    case SLOT_TOGGLE_SORT_ADDED:
    case SLOT_TOGGLE_SORT_OLD_NAME:
    case SLOT_TOGGLE_SORT_NEW_NAME:
    case SLOT_TOGGLE_SORT_EXTENSION:
        sort_toggle_clicked(sort_mode_of_toggle(slot));
        dirty_add_view(slot);
        break;
    case SLOT_BUTTON_ADD_FILES:
        add_files_clicked();
        break;
    case SLOT_TOGGLE_FILTER:
        // Each click the next view (Shift: the one before), as F7 does.
        filter_step(input_held(OS_KEY_SHIFT) ? -1 : 1);
        break;
    case SLOT_CHECKBOX_LOCK_EXTENSIONS:
        lock_checkbox_clicked();
        break;
    case SLOT_CHECKBOX_COMPANIONS:
        companions_checkbox_clicked();
        break;
    case SLOT_BUTTON_SELECT_EXTENSIONS:
        row_edit_begin(ROW_EDIT_ALL);
        row_edit_end(select_extensions() ? ROWS_SELECTIONS : ROWS_UNCHANGED);
        break;
    case SLOT_BUTTON_SEARCH_APPLY:
        search_apply();
        break;
    case SLOT_TOGGLE_SEARCH_REGEX:
        search_toggle(SEARCH_REGEX);
        break;
    case SLOT_TOGGLE_SEARCH_CASE:
        search_toggle(SEARCH_IGNORE_CASE);
        break;
    case SLOT_TOGGLE_TEMPLATE:
        template_line_toggle();
        break;
    case SLOT_BUTTON_TEMPLATE_APPLY:
        template_apply();
        break;
    default:
        break;
    }
}

void element_press_effects(u16 slot) {
    // A press anywhere moves or replaces the carets, or is a button: typing
    // after it is a step of its own. The search field gives the focus back.
    history_break();
    // The search's own toggles leave the typing in the field.
    const bool search_toggle = slot == SLOT_TOGGLE_SEARCH_REGEX || slot == SLOT_TOGGLE_SEARCH_CASE;
    if (ui.text_focus == SLOT_INPUT_SEARCH && slot != SLOT_INPUT_SEARCH && !search_toggle) {
        search_selections.count = 0;
        ui.text_focus = SLOT_EDIT_RIGHT;
        dirty_add_view(SLOT_INPUT_SEARCH);
    }
    if (ui.text_focus == SLOT_INPUT_TEMPLATE && slot != SLOT_INPUT_TEMPLATE) {
        template_selections.count = 0;
        ui.text_focus = SLOT_EDIT_RIGHT;
        dirty_add_view(SLOT_INPUT_TEMPLATE);
    }
}

static u8 cursor_for(u16 slot) {
    const u8 kind = element_table[slot].kind;
    // Handles and the move area do nothing in fullscreen, so they show no arrows.
    if (ui.window_mode == WINDOW_MODE_FULLSCREEN && (is_scale_handle(kind) || kind == KIND_MOVE_AREA))
        return OS_CURSOR_ARROW;
    switch (slot) {
    case SLOT_SCALE_LEFT:
    case SLOT_SCALE_RIGHT:
    case SLOT_EDIT_RESIZER:
        return OS_CURSOR_SIZE_WE;
    case SLOT_SCALE_TOP:
    case SLOT_SCALE_BOTTOM:
        return OS_CURSOR_SIZE_NS;
    case SLOT_SCALE_TOP_LEFT:
    case SLOT_SCALE_BOTTOM_RIGHT:
        return OS_CURSOR_SIZE_NWSE;
    case SLOT_SCALE_TOP_RIGHT:
    case SLOT_SCALE_BOTTOM_LEFT:
        return OS_CURSOR_SIZE_NESW;
    case SLOT_WINDOW_MOVE:
        return OS_CURSOR_SIZE_ALL;
    case SLOT_CLOSE:
    case SLOT_BUTTON_RESTORE:
    case SLOT_BUTTON_REVERT:
    case SLOT_BUTTON_SAVE:
        return OS_CURSOR_HAND;
    case SLOT_INPUT_SEARCH:
    case SLOT_INPUT_TEMPLATE:
        return OS_CURSOR_IBEAM;
    case SLOT_TOGGLE_SEARCH_REGEX:
    case SLOT_TOGGLE_SEARCH_CASE:
    case SLOT_TOGGLE_TEMPLATE:
        return OS_CURSOR_HAND;
    default:
        return is_tool_button(kind) ? OS_CURSOR_HAND : OS_CURSOR_ARROW;
    }
}

void update_cursor() { os_set_cursor(cursor_for(ui.hovered_element)); }
