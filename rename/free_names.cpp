// free_names.cpp - new names that a listing of their folder shows free (see
// free_names.h).
#include "rename/free_names.h"

#include <string.h>

#include "rename/entries.h"
#include "rename/row_index.h"

// Fewer rows of a folder are looked up name by name.
static const i32 LIST_MIN_ROWS = 1024;
// A folder is listed when it holds at most this many names per row to test.
static const i64 NAMES_PER_ROW = 4;

static bool same_directory(const FileEntry& a, const FileEntry& b) {
    const Str x = entry_directory(a), y = entry_directory(b);
    return x.len == y.len && (x.len == 0 || memcmp(x.data, y.data, (size_t)x.len) == 0);
}

static bool differs(const StrBuf& a, const StrBuf& b) {
    return a.len != b.len || (a.len > 0 && memcmp(a.data, b.data, (size_t)a.len) != 0);
}

static u32 name_hash(const char* bytes, i64 n) {
    return row_hash_end(row_hash_bytes(row_hash_begin(), bytes, n, false));
}

// Marks the rows [start, end) of one folder whose new names the listing lacks.
static void mark_from_listing(i32 start, i32 end, const OsPathList& names, u8* free_rows) {
    static RowIndex listed;
    const char** name_at = (const char**)os_alloc((u32)(names.count > 0 ? names.count : 1) * (u32)sizeof(char*));
    if (!name_at || !row_index_reset(&listed, (i32)names.count)) {
        if (name_at) os_free(name_at);
        return;
    }
    i32 k = 0;
    for (const char* p = names.paths; p && *p; p += strlen(p) + 1, k++) {
        name_at[k] = p;
        row_index_add(&listed, name_hash(p, (i64)strlen(p)), k);
    }
    for (i32 r = start; r < end; r++) {
        const FileEntry& e = entry_list.items[r];
        if (!differs(e.current_name, e.new_name) || free_rows[r]) continue;
        const i64 n = e.new_name.len;
        const i32 found = row_index_find(&listed, name_hash(e.new_name.data, n), [&](i32 at) {
            return strncmp(name_at[at], e.new_name.data, (size_t)n) == 0 && name_at[at][n] == 0;
        });
        free_rows[r] = found < 0;
    }
    os_free(name_at);
}

void find_free_names(u8* free_rows) {
    const i32 n = entry_list.count;
    for (i32 start = 0, end = 0; start < n; start = end) {
        const FileEntry& first = entry_list.items[start];
        i32 tested = 0;
        bool exact = true;
        for (end = start; end < n && same_directory(entry_list.items[end], first); end++) {
            const FileEntry& e = entry_list.items[end];
            if (!differs(e.current_name, e.new_name) || free_rows[end]) continue;
            tested++;
            exact &= entry_folder(e).case_sensitive != 0;
        }
        if (tested < LIST_MIN_ROWS || !exact) continue;
        OsFolder folder;
        os_open_folder(&folder, entry_directory(first));
        OsPathList names = {nullptr, 0, 0, 0};
        if (os_folder_names_if_few(&folder, NAMES_PER_ROW * tested, &names))
            mark_from_listing(start, end, names, free_rows);
        os_path_list_free(&names);
        os_close_folder(&folder);
    }
}
