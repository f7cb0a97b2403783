// fill.cpp - the fill template over the rows (fill.h).
#include "rename/fill.h"

#include <string.h>

#include "base/geometry.h"
#include "rename/file_data.h"
#include "rename/pattern.h"
#include "rename/row_index.h"
#include "rename/transforms.h"

FillState fill;

void fill_reset() {
    template_free(&fill.parsed);
    if (fill.before) os_free(fill.before);
    if (fill.folder_before) os_free(fill.folder_before);
    fill = FillState{};
}

// Per folder, the selections of the rows above each row: one pass over the
// rows with a table from a folder to the first row of it, whose slot in
// `count` keeps the folder's running count.
static bool count_per_folder() {
    const i32 rows = entry_list.count;
    RowIndex folders = {0, 0, nullptr};
    i32* count = (i32*)os_alloc_zeroed((u32)rows * 4u);
    const bool ok = count && row_index_reset(&folders, rows);
    for (i32 r = 0; ok && r < rows; r++) {
        const Str dir = entry_directory(entry_list.items[r]);
        const u32 h = row_hash_end(row_hash_bytes(row_hash_begin(), dir.data, dir.len, false));
        // Different folders may share a hash, so a hit counts only when the whole directory text
        // is equal.
        i32 first = row_index_find(&folders, h, [&](i32 k) {
            const Str other = entry_directory(entry_list.items[k]);
            return other.len == dir.len && memcmp(other.data, dir.data, (size_t)dir.len) == 0;
        });
        if (first < 0) {
            row_index_add(&folders, h, r);  // room for every row was made
            first = r;
        }
        // Written before this row's own selections are added. Rows in folders A, B, A with 2, 1
        // and 3 selections get 0, 0 and 2.
        fill.folder_before[r] = count[first];
        count[first] += entry_list.items[r].selections.count;
    }
    if (count) os_free(count);
    row_index_free(&folders);
    return ok;
}

// Drops the old counts and clears ready first, and sets ready last, so a failure at any point
// leaves fill_row_text giving the names unchanged.
bool fill_prepare(Str source) {
    if (fill.before) os_free(fill.before);
    if (fill.folder_before) os_free(fill.folder_before);
    fill.before = fill.folder_before = nullptr;
    fill.ready = false;
    fill.row_count = 0;
    if (!template_parse(source, &fill.parsed)) return false;
    const i32 rows = entry_list.count;
    if (rows > 0) {
        fill.before = (i32*)os_alloc((u32)rows * 4u);
        if (!fill.before) return false;
        i32 total = 0;
        for (i32 r = 0; r < rows; r++) {
            // Holds the sum of the rows above only: counts 2, 0 and 3 give 0, 2 and 2.
            fill.before[r] = total;
            total += entry_list.items[r].selections.count;
        }
        if (fill.parsed.uses & TEMPLATE_USES_FOLDER_COUNTER) {
            fill.folder_before = (i32*)os_alloc((u32)rows * 4u);
            if (!fill.folder_before || !count_per_folder()) return false;
        }
    }
    fill.row_count = rows;
    fill.ready = true;
    return true;
}

// The folder's own name: the last part of a directory that ends in '/'.
static Str folder_name(Str dir) {
    // Returns a piece of dir, not a copy: "/a/photos/" gives "photos", and "/" alone gives an
    // empty name.
    i64 end = dir.len;
    if (end > 0 && dir.data[end - 1] == '/') end--;
    i64 start = end;
    while (start > 0 && dir.data[start - 1] != '/') start--;
    return Str{end - start, dir.data + start};
}

// Builds the name from left to right, copying the text between selections and putting the filled
// template in place of each. With "a-b-c", selections 0..1 and 4..5 and a template giving "xx",
// the name is "xx-b-xx" and the ranges are 0..2 and 5..7.
u8 fill_row_text(i32 row, StrBuf* name, SelectionList* selections) {
    selections->count = 0;
    strbuf_clear(name);
    if (row < 0 || row >= entry_list.count) return 0;
    const FileEntry* entry = &entry_list.items[row];
    const Str subject = str_of(entry->new_name);
    if (!fill.ready || row >= fill.row_count || entry->selections.count == 0) {
        strbuf_append(name, subject.len, subject.data);
        return 0;
    }
    const SelectionList* list = &entry->selections;
    // The selections in order, none overlapping (they are, but while Shift is
    // held): otherwise the row shows its name as it is.
    for (i32 i = 1; i < list->count; i++) {
        const Selection a = list->items[i - 1], b = list->items[i];
        const i32 a_hi = a.anchor > a.caret ? a.anchor : a.caret;
        const i32 b_lo = b.anchor < b.caret ? b.anchor : b.caret;
        if (a_hi > b_lo) {
            strbuf_append(name, subject.len, subject.data);
            return 0;
        }
    }
    TemplateValues v;
    memset(&v, 0, sizeof v);
    v.subject = subject;
    v.group_by_name = match_group_number;
    v.row_index = row;
    v.old_name = str_of(entry->original_name);
    v.folder = folder_name(entry_directory(*entry));
    // Reads no file here: the pointer is null when the template needs no file data or when this
    // row's has not been loaded yet.
    v.file = fill_reads_files() ? file_data_of(entry->id, fill_reads_exif()) : nullptr;
    const i32 limit = edit_limit(&entry->new_name);
    u8 missing = 0;
    i64 copied = 0;
    for (i32 i = 0; i < list->count; i++) {
        Selection s = list->items[i];
        const i32 lo0 = s.anchor < s.caret ? s.anchor : s.caret, hi0 = s.anchor < s.caret ? s.caret : s.anchor;
        // As typing does: with the lock on, nothing of the extension changes.
        const i32 lo = clamp_i32(lo0, 0, limit), hi = clamp_i32(hi0, 0, limit);
        if (lo < copied) continue;
        strbuf_append(name, lo - copied, subject.data + copied);
        v.selection = Selection{lo, hi};
        // The match groups belong to the selection as it stands in the row, so one shortened by
        // the limit gets none.
        v.groups = lo == lo0 && hi == hi0 ? match_groups(row, s) : nullptr;
        v.group_count = match_table.group_count;
        // Counts from 0 over all rows: with 3 selections above, this row's second one is number 4.
        // Without a folder counter in the template, folder_before is null and the next line falls
        // back to this number.
        v.ordinal = fill.before[row] + i;
        v.folder_ordinal = fill.folder_before ? fill.folder_before[row] + i : v.ordinal;
        const i64 start = name->len;
        missing |= template_fill(&fill.parsed, &v, name);
        // Measured in the name being built, because earlier filled texts may have moved everything
        // after them.
        Selection filled = {(i32)start, (i32)name->len};
        selection_list_push(selections, filled);
        copied = hi;
    }
    strbuf_append(name, subject.len - copied, subject.data + copied);
    return missing;
}

bool fill_rows() {
    if (!fill.ready) return false;
    StrBuf name = strbuf_from_bytes(256, nullptr);
    SelectionList selections = {0, 0, nullptr};
    bool changed = false;
    for (i32 r = 0; r < entry_list.count && r < fill.row_count; r++) {
        FileEntry* entry = &entry_list.items[r];
        if (entry->selections.count == 0) continue;
        fill_row_text(r, &name, &selections);
        // No buffer means the name could not be built, so the row keeps its name and selections.
        if (!name.data) continue;
        if (name.len != entry->new_name.len || memcmp(name.data, entry->new_name.data, (size_t)name.len) != 0) {
            strbuf_clear(&entry->new_name);
            strbuf_append(&entry->new_name, name.len, name.data);
            changed = true;
        }
        // The old ranges refer to the old name, so the filled ones replace them. Later rows keep
        // their numbers, since fill_prepare counted the selections beforehand.
        entry->selections.count = 0;
        for (i32 i = 0; i < selections.count; i++) entry_add_selection(entry, selections.items[i]);
        selections_normalize(entry);
    }
    strbuf_free(&name);
    selection_list_free(&selections);
    return changed;
}
