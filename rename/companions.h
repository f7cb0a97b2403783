// companions.h - files that follow a row: the sidecar, the RAW beside the
// JPEG, the subtitles beside the film.
//
// The rule: a file is a companion of a row when it is in the row's folder, is
// no row itself, and its name is
//   - the row's whole name, a dot and more (IMG_0001.JPG.xmp of IMG_0001.JPG), or
//   - the row's stem (the name without its extension, base/names.h), a dot and
//     more (IMG_0001.xmp, IMG_0001.CR2 of IMG_0001.JPG; movie.en.srt of movie.mkv).
// A row whose name has no extension has no companions. Names are compared byte
// for byte: letter case counts. A file that fits several rows follows the one
// whose name or stem it extends the furthest; among those, the row added first.
// When the row gets a new name, the companion's new name is the row's new name
// (first form) or new stem (second form) followed by the rest of its own name.
//
// Companions are found when rows are added, with one look at each folder the
// new rows are in; "Companion files" (kept in the settings) turns them off.
#pragma once

#include "rename/entries.h"

extern u8 companions_enabled;  // the switch; 1 unless the settings say otherwise

// How much of the row's name `name` extends: the length of the row's whole
// name or of its stem, or -1 when `name` is no companion of a row so named.
i64 companion_prefix(Str row_name, Str name);
// The companion's new name into out, from its row's current and new names.
void companion_new_name(const FileEntry* row, const Companion* companion, StrBuf* out);

// The same into buf (cap bytes, no terminator written): its length, or -1
// when it does not fit. For the painters, which allocate nothing.
i32 companion_new_name_into(const FileEntry* row, const Companion* companion, char* buf, i32 cap);

// Finds the companions of the rows of every folder that rows [first, count)
// are in, again for the other rows of those folders (a row added may take a
// companion of another, or be one). One listing of each folder. Rows of
// [first, count) that follow another of them first stop being rows.
void find_companions(i32 first);
// Every row's companions go (the switch was turned off).
void clear_companions();
// Sets ENTRY_COMPANION_CLASH on every row one of whose companions' new name
// is taken: by another row's or companion's new name in the folder, or by a
// file there that this Apply does not move away. Returns whether any was set.
bool check_companion_names();
// Whether any row ever got a companion (false: no row has one, nor any row
// the history keeps).
bool companions_seen();
extern u8 any_companion_clash;
// Whether a row that Apply would rename has companions.
bool companions_moving();
// For the existing-file check (rename/validate.h): whether the file `id` in
// `directory` is a companion that Apply moves away, so a row may take its
// name. companion_movers_index makes the table it looks in (false: no memory,
// and nothing is found).
bool companion_movers_index();
bool companion_moves_away(Str directory, OsFileId id);

// ---------------------------------------------------------------------------
// Companions in Apply
//
// Apply moves each companion as it moves a row: a planned move of its own
// (never replacing anything, checked against the file's identity, in chains
// and cycles with the others, recorded in the journal). The plan's files are
// numbered: 0 .. entry_list.count - 1 are the rows' own files, and
// entry_list.count + k is companion k of companion_moves.

struct CompanionMove {
    i32 row;          // the row it follows
    i32 companion;    // its place in that row's companions
    StrBuf before;    // its name before the moves
    StrBuf new_name;  // the name it is to have
};

struct CompanionMoves {
    i32 count;
    i32 capacity;
    CompanionMove* items;
};

extern CompanionMoves companion_moves;

// Lists every companion of a row with a new name whose own new name differs
// from its name. False when there is no memory for the list (then it is empty).
bool companion_moves_plan();
void companion_moves_free();

// File m of the plan: its row (folder and the folder's rules), the name it
// is under before the moves, the name it is to have, and its identity.
inline FileEntry& plan_row(i32 m) {
    return entry_list.items[m < entry_list.count ? m : companion_moves.items[m - entry_list.count].row];
}
inline StrBuf& plan_name(i32 m) {
    if (m < entry_list.count) return entry_list.items[m].current_name;
    const CompanionMove& c = companion_moves.items[m - entry_list.count];
    return entry_list.items[c.row].companions->items[c.companion].name;
}
inline const StrBuf& plan_new_name(i32 m) {
    return m < entry_list.count ? entry_list.items[m].new_name : companion_moves.items[m - entry_list.count].new_name;
}
inline OsFileId& plan_file(i32 m) {
    if (m < entry_list.count) return entry_list.items[m].file;
    const CompanionMove& c = companion_moves.items[m - entry_list.count];
    return entry_list.items[c.row].companions->items[c.companion].file;
}
inline i32 plan_count() { return entry_list.count + companion_moves.count; }
// The row file m follows, or -1 for a row's own file.
inline i32 plan_leader(i32 m) { return m < entry_list.count ? -1 : companion_moves.items[m - entry_list.count].row; }

// After Apply has set every moved companion's name to where its file is now:
// a companion whose name no longer extends its row's name (one of the two
// was renamed and the other not, or the row's new name has no extension)
// leaves its row and becomes a row of its own, under the name it is under,
// with the new name it was to have and the name before as its original
// name, marked failed with reason[k] when move k did not reach its new name
// (0: it did). The list of moves is emptied. Returns how many rows were made.
i32 companions_settle(const u8* reason);
