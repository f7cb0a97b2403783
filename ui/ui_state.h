// ui_state.h - the state of the interface: window geometry and mode, hover,
// focus and the pressed element, the column split, the search field, the one
// dirty rectangle, and the record that a remembered value changed.
//
// The record lives for the whole run. Only the window's thread changes it;
// worker tasks read them (the bands of a painting pass) while that thread
// waits in os_parallel_run, so no lock is needed.
#pragma once

#include "os/os.h"
#include "rename/entries.h"
#include "ui/commands.h"
#include "ui/elements.h"

enum : u8 {
    WINDOW_MODE_WINDOWED = 0,    // client area is saved_rect
    WINDOW_MODE_MAXIMIZED = 1,   // client area is the first monitor's work area
    WINDOW_MODE_FULLSCREEN = 2,  // client area is the first monitor's screen
};

// Element events sent by the frame cycle to element actions.
enum : u8 {
    ELEMENT_PRESS = 1,
    ELEMENT_RELEASE = 2,
    ELEMENT_DRAG = 3,
    ELEMENT_HOVER = 4,
    ELEMENT_WHEEL = 5,
};

enum { POSITION_UNSET = INT32_MIN };  // x or y of a rectangle: no position chosen yet

// The interface's state, one record with one reset (ui_state_reset).
struct UiState {
    OsWindow* main_window = nullptr;  // the program's one window; null before start-up
    Rect work_area = {0, 0, 0, 0};
    i32 snap_distance = 16;
    Rect saved_rect = {POSITION_UNSET, POSITION_UNSET, 750, 500};  // the windowed rectangle, kept for the way back
    Rect window_rect = {POSITION_UNSET, POSITION_UNSET, 750, 500};
    u8 window_mode = WINDOW_MODE_WINDOWED;
    u8 always_on_top = 0;
    f32 column_split = 0.4f;
    u16 text_focus = SLOT_EDIT_RIGHT;  // where typing goes: the new-name column or the search field
    u16 hovered_element = 0;
    u16 active_element = 0;  // the element the left button went down on, while it is held
    Rect dirty_rect = {0, 0, 0, 0};
    // Rows whose new name differs from the name on disk: what "Apply changes"
    // would rename, shown in the top bar. An edit of the names marks the
    // figure stale; the next frame counts again (update_rename_count).
    i32 rename_count = 0;
    u8 rename_count_stale = 1;
    // Set by an action that changed a value the settings file keeps (window
    // geometry and mode, always-on-top, sort order, column split, extension lock).
    // The application writes the file once the event is handled and clears it.
    u8 settings_changed = 0;
    u8 close_requested = 0;      // set by the close button; the application ends the main loop
    u32 message_serial = 0;      // messages.serial when the top bar was last laid out for it
    u8 filter_toggle_shown = 0;  // the top bar was laid out with room for the filter's toggle (rows to filter)
    // High half of a UTF-16 surrogate pair waiting for its low half; 0 for none.
    u32 pending_high_surrogate = 0;
    // The row edit between row_edit_begin and row_edit_end, and whether its
    // begin opened a step of the history.
    u8 edit_kind = 0;
    bool edit_opened_step = false;
    // row_edit_begin_rows left the history's record to the edit's first pass
    // over the rows (row_edit_rows), which has not run yet.
    bool edit_keep_pending = false;
    bool edit_noting = false;  // a pass of this edit lets the check note the rows it changed
    // The search field's text and selections: a one-entry list shaped like the
    // file list, so the text field edits both the same way.
    FileEntry search_entry = {};
    // The search's switches (SEARCH_REGEX, SEARCH_IGNORE_CASE, rename/pattern.h)
    // and why its pattern does not compile (search_error_len 0: it does).
    u8 search_options = 0;
    i32 search_error_len = 0;
    char search_error[160] = {};
    // The fill line: whether it is open, its text (a one-entry list like the
    // search's) and why the template does not parse (len 0: it does).
    u8 template_open = 0;
    FileEntry template_entry = {};
    i32 template_error_len = 0;
    char template_error[128] = {};
    // The command palette: open or not, where the typing focus goes back to,
    // its field (edited like the search field), and the commands matching it.
    u8 palette_open = 0;
    u16 palette_return_focus = 0;
    FileEntry palette_entry = {};
    i32 palette_choice = 0;  // index into palette_matches
    i32 palette_first = 0;   // the first match shown
    i32 palette_match_count = 0;
    u8 palette_matches[COMMAND_CAPACITY] = {};  // indexes into commands, best first
    // A key ran a command: the character the same key press types is not typed.
    u8 swallow_char = 0;
};

extern UiState ui;

// The search field's text and selections by name: the new_name and
// selections fields of ui.search_entry, so an edit through search_list is
// what search_text shows.
extern StrBuf& search_text;
extern SelectionList& search_selections;
extern EntryList search_list;   // count 1, its only record is ui.search_entry
extern EntryList palette_list;  // count 1, its only record is ui.palette_entry
// The fill line's text and selections, kept as the search field's are.
extern StrBuf& template_text;
extern SelectionList& template_selections;
extern EntryList template_list;  // count 1, its only record is ui.template_entry

// Puts the record back to its initial value, freeing the search text (start-up and tests).
void ui_state_reset();
// Creates search_text (capacity 64) and search_selections (room for 16) and links
// ui.search_entry and search_list to them.
void search_state_init();

void dirty_add_rect(Rect r);
void dirty_add_element(u16 slot);
// Repaints an element whose names did not change (scrolling, hovering, a
// selection): unlike dirty_add_element, the rows to rename are not counted again.
void dirty_add_view(u16 slot);
void dirty_all();
