// apply.cpp - renaming on disk through temporary names, and resetting new names.
//
// Apply moves every listed file to "__TWK__TEMP__<row>" in its own folder, then
// every temporary name to the wanted name, so swaps and cycles of names work.
// Only files that this Apply moved to a temporary name are moved on in the
// second pass: a foreign file that already held a temporary name is never
// touched. A file whose wanted name is refused goes back to the name it had, so
// it is not left under a temporary name when that can be helped. An entry whose
// paths do not fit a path buffer is left alone.
#include "rename/apply.h"

#include "rename/entries.h"
#include "rename/format.h"
#include "rename/validate.h"

static void set_name(StrBuf* s, const char* bytes, i64 n) {
    strbuf_clear(s);
    strbuf_append(s, n, bytes);
}

// True when directory + name fits a path buffer.
static bool fits(const StrBuf& directory, i64 name_len) {
    return directory.len + name_len <= OS_PATH_CAPACITY - 1;
}

static bool same_bytes(const StrBuf& s, const char* bytes, i64 n) {
    if (s.len != n) return false;
    for (i64 i = 0; i < n; i++)
        if (s.data[i] != bytes[i]) return false;
    return true;
}

void apply_changes() {
    check_duplicate_names();
    check_existing_files();
    if (any_duplicate_name || any_file_exists || entry_list.count == 0) return;

    // Which rows this Apply moved to their temporary names.
    u8* moved = (u8*)os_alloc_zeroed((u32)entry_list.count);
    if (!moved) return;

    char temp[OS_PATH_CAPACITY];
    char from[OS_PATH_CAPACITY];
    char to[OS_PATH_CAPACITY];

    // Phase 1: every file to its temporary name.
    for (i32 i = 0; i < entry_list.count; i++) {
        FileEntry* e = &entry_list.items[i];
        i32 temp_len = format_bounded(temp, sizeof temp, "__TWK__TEMP__%i", i);
        // All three paths must fit, or the file could be stranded half way.
        if (!fits(e->directory, e->current_name.len) || !fits(e->directory, temp_len) ||
            !fits(e->directory, e->new_name.len))
            continue;
        // A file that already has this row's temporary name (left by an earlier
        // Apply) is ours and goes on from there.
        if (same_bytes(e->current_name, temp, temp_len)) {
            moved[i] = 1;
            continue;
        }
        i32 from_len = path_join(from, str_of(e->directory), str_of(e->current_name));
        i32 to_len = path_join(to, str_of(e->directory), Str{temp_len, temp});
        if (os_move_file(Str{from_len, from}, Str{to_len, to}) == 0) moved[i] = 1;
    }

    // Phase 2: every file that reached its temporary name to its new name. The
    // entry's current_name still holds the name the file had before this Apply.
    for (i32 i = 0; i < entry_list.count; i++) {
        if (!moved[i]) continue;
        FileEntry* e = &entry_list.items[i];
        i32 temp_len = format_bounded(temp, sizeof temp, "__TWK__TEMP__%i", i);
        i32 from_len = format_bounded(from, sizeof from, "%.*s__TWK__TEMP__%i",
                                      (int)e->directory.len, e->directory.data, i);
        i32 to_len = path_join(to, str_of(e->directory), str_of(e->new_name));
        if (to_len >= 0 && os_move_file(Str{from_len, from}, Str{to_len, to}) == 0) {
            set_name(&e->current_name, e->new_name.data, e->new_name.len);
            continue;
        }
        // The new name was refused: back to the old name when it is still free,
        // otherwise the file stays under its temporary name and the row says so.
        if (same_bytes(e->current_name, temp, temp_len)) continue;
        to_len = path_join(to, str_of(e->directory), str_of(e->current_name));
        if (to_len >= 0 && os_move_file(Str{from_len, from}, Str{to_len, to}) == 0) continue;
        set_name(&e->current_name, temp, temp_len);
    }

    os_free(moved);
}

// Sets every new name back to the original or the current name, empties the selections
// and re-runs both checks.
static void reset_new_names(bool to_original) {
    for (i32 i = 0; i < entry_list.count; i++) {
        FileEntry* e = &entry_list.items[i];
        const StrBuf& source = to_original ? e->original_name : e->current_name;
        e->selections.count = 0;
        set_name(&e->new_name, source.data, source.len);
    }
    check_duplicate_names();
    check_existing_files();
}

void revert_changes() { reset_new_names(false); }

void restore_original_names() { reset_new_names(true); }
