// actions.h - what the elements do: the frame cycle's element events turned
// into edits of the file list and the interface state, and the repaints they need.
#pragma once

#include "os/os.h"
#include "rename/entries.h"

// Sends an element event (ELEMENT_PRESS ... ELEMENT_WHEEL) to the element in slot.
void element_action(u16 slot, u8 event);
// What a click on a button, toggle or check box does (its release over it);
// the keys of the commands call it too, so a key acts exactly as a click.
void element_clicked(u16 slot);
// What the press of a click does besides its element's own action (the
// history's next step, the typing focus back from the search field).
void element_press_effects(u16 slot);
// Shows the pointer shape of the hovered element.
void update_cursor();

// A sort toggle: sorts by mode, repaints the editor and records the settings
// change; nothing when mode is the order already.
void sort_toggle_clicked(u8 mode);
// The "Lock file extensions" check box: turns the lock over, repaints what
// moved and records the settings change.
void lock_checkbox_clicked();

// Selects every occurrence of text in the rows (add: keeps their selections),
// then gives the typing focus back to the new-name column.
void search_select(Str text, u8 add);
// A press on the search field: it takes the typing focus with its whole text selected.
void search_field_press();
// "Search" and Enter in the search field: search_select of the search text,
// adding to the selections while Ctrl is held.
void search_apply();
// Files dropped on the window (or given at start-up): they become rows, in
// the window's sort order.
// A drop: files become rows, folders bring their files (with recursive
// set, those of their whole trees: Shift held during the drop).
DropResult drop_files(const char* paths, u8 recursive);
// Turns companion files on or off (kept in the settings).
void companions_checkbox_clicked();
// Opens the desktop's file chooser; the files chosen arrive as a drop.
void add_files_clicked();
// Shows all rows, or only those a FILTER_ mode keeps (rename/filter.h).
void filter_choose(u8 mode);
// The next view of the rows (step 1), or the one before (-1).
void filter_step(i32 step);
// "Apply changes": renames the files on disk; the history starts again after
// an Apply that ran.
void apply_clicked();
