// fill_line.h - the search's switches (regex, ignore case) and the fill line
// under the search field: opening and closing it, its live preview, and the
// fill that keeps it.
//
// The preview changes no row: the painter draws each visible row as
// fill_row_text makes it, so closing the line (Escape) leaves every name and
// the history as they were. Enter fills every row in one row edit, which is
// one step of the history.
#pragma once

#include "os/os.h"

// Turns a search switch (SEARCH_REGEX or SEARCH_IGNORE_CASE) over: Alt+R,
// Alt+C and the two toggles in the search field.
void search_toggle(u8 option);
// The search text or its switches changed: a pattern that does not compile
// shows on the field's border while it is typed.
void search_text_changed();
// Selects the matches of text with the search's switches (add: keeps the
// selections). A pattern that does not compile changes no row and is shown
// on the field's border and in the top bar. False then.
bool search_run(Str text, u8 add);

// Ctrl+H and the {} toggle: opens the fill line (its field takes the typing
// focus, its text selected) or closes it.
void template_line_toggle();
// Escape in the fill line: closes it; the preview goes, nothing changed.
void template_line_close();
// The template's text or the rows changed while the line is open: parse
// again, count the selections again, repaint the preview.
void template_changed();
// Enter in the fill line and "Fill": fills every selection (one step of the
// history) and closes the line. Nothing when the template does not parse.
// A template that reads file data has every row's file read first, in the
// background when that takes long (work_read_file_data); stopped, nothing is
// filled and the line stays open.
void template_apply();
// The fill itself, once the files it reads have been read.
void template_fill();
// The frame, before it paints: the files of the rows the preview shows are
// read (only those: the rest wait for Enter).
void template_preview_read();
// Whether the painter shows the preview.
bool template_preview_active();
