// ui_state.h - the state of the interface: window geometry and mode, hover,
// focus and the pressed element, the column split, the search field, the one
// dirty rectangle, and the record that a remembered value changed.
//
// These globals live for the whole run. Only the window's thread changes them;
// worker tasks read them (the bands of a painting pass) while that thread
// waits in os_parallel_run, so no lock is needed.
#pragma once

#include "os/os.h"
#include "rename/entries.h"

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

extern OsWindow* main_window;  // the program's one window; null before start-up
extern Rect work_area;
extern i32 snap_distance;
extern Rect saved_rect;
extern Rect window_rect;
extern u8 window_mode;
extern u8 always_on_top;
extern f32 column_split;
extern u16 text_focus;
extern u16 hovered_element;
extern u16 active_element;
extern Rect dirty_rect;

// Rows whose new name differs from the name on disk: what "Apply changes"
// would rename, shown in the top bar. Every change of a name repaints the
// new-name column or the editor whole, which marks the figure stale; the next
// frame counts again (update_rename_count).
extern i32 rename_count;
extern u8 rename_count_stale;
// Set by an action that changed a value the settings file keeps (window
// geometry and mode, always-on-top, sort order, column split, extension lock).
// The application writes the file once the event is handled and clears it.
extern u8 settings_changed;
// Set by the close button; the application ends the main loop after the frame.
extern u8 close_requested;

// The search field's text, edited through a one-entry list shaped like the file list.
// search_text and search_selections name the new_name and selections fields of
// search_entry, so an edit through search_list is what search_text shows.
extern StrBuf& search_text;
extern SelectionList& search_selections;
extern FileEntry search_entry;
extern EntryList search_list;  // count 1, its only record is search_entry

// Puts every global of this header back to its initial value (start-up and tests).
void ui_state_reset();
// Creates search_text (capacity 64) and search_selections (room for 16) and links
// search_entry and search_list to them.
void search_state_init();

void dirty_add_rect(Rect r);
void dirty_add_element(u16 slot);
// Repaints an element whose names did not change (scrolling, hovering, a
// selection): unlike dirty_add_element, the rows to rename are not counted again.
void dirty_add_view(u16 slot);
void dirty_all();
