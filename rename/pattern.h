// pattern.h - the search that makes selections: plain text (as typed, or
// ignoring letter case) and regular expressions (PCRE2, UTF mode, JIT), and
// the side table of the groups each regex match captured.
//
// The table is owned by the search and read by the fill template. It lies
// beside the rows, not in them: most rows carry one caret and no match, and a
// FileEntry stays as small as it was. A match is found again by its row (row
// position and row id) and its range; the table is cleared by every change of
// the names, the rows or their order (row_edit_end), so an offset in it always
// points into the name it was taken from.
#pragma once

#include "rename/entries.h"

enum : u8 {
    SEARCH_REGEX = 0x01,        // the text is a regular expression
    SEARCH_IGNORE_CASE = 0x02,  // letters match in either case (plain: Unicode full folding; regex: PCRE2's)
};

enum : u8 {
    SEARCH_NOTHING = 0,      // empty text: nothing changes
    SEARCH_SELECTED = 1,     // the selections are the matches (perhaps none)
    SEARCH_BAD_PATTERN = 2,  // the pattern does not compile: nothing changes
};

enum { SEARCH_ERROR_CAPACITY = 160, MATCH_GROUP_LIMIT = 100 };

struct SearchError {
    i32 offset;  // byte of the pattern where the error was found
    i32 len;
    char text[SEARCH_ERROR_CAPACITY];
};

// The groups of the newest regex search. Per row: the first of its matches in
// `spans`; per match, group_count pairs (start, end) of byte offsets into the
// row's new name, -1 for a group that took no part.
struct MatchTable {
    i32 row_count;    // rows when it was made; 0: the table is empty
    i32 group_count;  // capture groups + 1 (group 0 is the whole match)
    i32* row_ids;     // row_count ids, checked on every look-up
    u32* row_first;   // row_count + 1 offsets into spans, in matches
    i32* spans;       // matches * group_count * 2
    u32 match_count;
    u32 match_capacity;
    // The pattern's named groups as PCRE2 gives them: name_count entries of
    // name_entry_size bytes, each the group number (2 bytes, big-endian) then
    // the name with a 0.
    u8* names;
    i32 name_count;
    i32 name_entry_size;
};

extern MatchTable match_table;

// Selects every match of text in every new name (add: keeps the selections
// there were). With the extensions locked a name is searched up to its
// extension only (a regex's $ is the end of the stem). Empty matches make
// carets. A plain search finds the next match after the end of the previous
// one; a regex search goes on as Perl's global match does. The regex search
// fills match_table; every other search empties it. On SEARCH_BAD_PATTERN
// *error says why and no row changed.
u8 search_select_matches(Str text, u8 options, u8 add, SearchError* error);
// Compiles a pattern only, to show its error while it is typed. True when it compiles.
bool search_check_pattern(Str text, u8 options, SearchError* error);

// The groups of the match that made selection s of row `row` (group_count
// pairs), or null when no regex match made it.
const i32* match_groups(i32 row, Selection s);
// The number of the named group, or -1.
i32 match_group_number(Str name);
void match_table_clear();
