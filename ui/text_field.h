// text_field.h - keyboard editing of every selection of every row at once.
#pragma once

#include "os/os.h"

void text_field_reset();  // forgets a half-received surrogate pair (start-up and tests)
void text_field_on_event(OsEvent* event);

// The field keys' actions, for the commands that run them from the palette.
void text_field_undo(bool redo);       // Ctrl+Z, Ctrl+Y: the rows' history
void text_field_select_all();          // Ctrl+A in the focused field
void text_field_focus_search();        // Ctrl+F
void text_field_select_failed_rows();  // F8: a caret in every row the last Apply could not rename
void text_field_take_back_apply();     // F9: the last Apply (then the one before) as new names that take it back
void text_field_toggle_fullscreen();   // F11
