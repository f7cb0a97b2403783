// filter.h - which rows the list shows: all of them, the rows Apply would
// rename, the red rows, or the rows the last Apply could not rename.
//
// Hidden rows stay in entry_list (the checks, Apply, the counts and the
// history see every row); they carry ENTRY_HIDDEN, and their carets and
// selections are parked (FileEntry.parked_count), so no edit, which only ever
// acts on a row's selections, can reach them. Whatever gives rows new
// selections (Select extensions, the searches, Ctrl+A, F8) gets them parked
// again by the door (filter_park_hidden), and most of those loops skip hidden
// rows in the first place. The editor and the painters walk the shown rows through
// shown_row(): position d of the view is entry shown_row(d).
//
// Which rows are shown is decided when the filter is chosen and again when
// rows come, go, are sorted, renamed on disk or undone; typing does not make
// the row under the caret vanish.
#pragma once

#include "rename/entries.h"

enum : u8 {
    FILTER_ALL = 0,
    FILTER_CHANGING = 1,  // rows whose new name differs from the name on disk
    FILTER_RED = 2,       // clashing names, names taken on disk
    FILTER_FAILED = 3,    // rows the last Apply could not rename
    FILTER_COUNT = 4,
};

// The view's lines: each shown row, followed by a line for each of its
// companions (rename/companions.h), which shows but is never edited.
struct RowFilter {
    u8 mode = FILTER_ALL;
    u8 indexed = 0;            // the lines below hold the view (a filter, or companions to show)
    i32 shown_count = 0;       // lines of the view, while indexed
    i32 shown_rows = 0;        // of them, the lines of rows
    i32* shown = nullptr;      // each line's entry index, in list order
    i32* companion = nullptr;  // each line's companion of that entry, -1 for the row itself
    i32 capacity = 0;
};

extern RowFilter row_filter;

inline bool filtering() { return row_filter.mode != FILTER_ALL; }
// Lines of the view (rows and their companions).
inline i32 shown_row_count() { return row_filter.indexed ? row_filter.shown_count : entry_list.count; }
// The entry shown at line d of the view (0 <= d < shown_row_count()); for a
// companion's line, the entry it follows.
inline i32 shown_row(i32 d) { return row_filter.indexed ? row_filter.shown[d] : d; }
// The companion line d shows, or -1 when it shows its row.
inline i32 shown_companion(i32 d) { return row_filter.indexed ? row_filter.companion[d] : -1; }
inline bool line_is_row(i32 d) { return shown_companion(d) < 0; }
// The nearest line after d (step 1) or before it (-1) that shows a row, or -1.
i32 next_row_line(i32 d, i32 step);
// Rows shown (companion lines not counted).
inline i32 shown_rows() { return row_filter.indexed ? row_filter.shown_rows : entry_list.count; }
// The line of entry i, or -1 when it is hidden (a binary search).
i32 shown_position(i32 i);

// Chooses the filter and decides again which rows it shows. Without memory
// for the view, every row is shown (mode FILTER_ALL).
void filter_set(u8 mode);
// Decides again with the same mode (after rows came, went or moved).
void filter_refresh();
// Parks whatever selections an edit gave hidden rows (the door calls it after
// every change of the selections while a filter is on).
void filter_park_hidden();
// Frees the view and shows every row, giving hidden rows their selections back.
void filter_reset();
