// editor.h - the name editor: scrolling, row deletion, column resizing, block selection.
#pragma once

#include "os/os.h"

// The editor's view: scrolling, the row and column under the pointer and
// where the left button went down, the row whose path the top bar shows.
struct EditorView {
    i32 scroll_y = 0;
    i32 scroll_column = 0;  // columns of both name columns scrolled out on the left
    i32 hover_row = -1;
    i32 press_row = -1;
    i32 hover_column = -1;
    i32 press_column = -1;
    i32 scroll_at_press = 0;
    i32 path_row =
        -1;  // the row under the pointer in a name or delete column, whose path the top bar shows; -1 for none
    i32 path_row_id = 0;      // the entry path_row showed, to notice a re-sorted list
    i32 path_companion = -1;  // the companion of path_row under the pointer, -1 for the row itself
    // The block of rows that Shift+Up and Shift+Down grow or shrink, while
    // those stay the rows with selections, and which end of it moves.
    i32 block_first = -1;
    i32 block_last = -1;
    bool block_moves_last = true;
    // Pixels of the folder label in front of every old name, while the rows
    // come from more than one folder; 0 while they share one.
    i32 folder_label_width = 0;
};

extern EditorView view;

// Puts the view back to its initial value.
void editor_state_reset();
void clamp_scroll();
void editor_action(u16 slot, u8 event);  // EDIT_DELETE .. EDIT_SCROLLBAR
// Scrolls both name columns sideways, as little as it takes, so that the
// carets of the rows in view are in view; when they are spread wider than
// the new-name column, the first of them.
void editor_follow_carets();
// The label of a row's folder: its last part ("2021" of "/home/ana/Music/2021/"),
// or the whole text when it has no '/' before its end.
Str folder_label(Str directory);
// Decides again whether the old names carry folder labels and how wide they
// are (after rows came or went), and repaints the editor when that changed.
void editor_update_folder_labels();
// The pixels the folder labels take in front of the old names: their width,
// kept to a third of the column.
i32 folder_label_room();
// Finds the row under the pointer again (the frame calls it before painting)
// and repaints the top bar when another row's path is to be shown there.
void update_path_row();
// Horizontal advance of one column of the monospaced names (at least 1).
i32 column_advance();
// Pixels from a name column's left edge to its column 0.
i32 column_inset();
