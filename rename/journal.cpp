// journal.cpp - the Apply journal (see journal.h).
//
// A batch file, little-endian: a 40-byte header ("TWKJ", u32 version 1, u8
// state at byte 8: 0 while the batch runs, 1 once it is done, three spare
// bytes, u32 rows, u64 sequence number, u64 the sequence number of the batch
// it takes back or 0, u64 the file's size), then per row: u64 volume, u64 index, i32 temporary-name
// row, u32 folder length, u32 old-name length, u32 new-name length, and the
// three byte strings. The file is written whole to a temporary file and
// renamed into place (os_replace_own_file), then the folder is synced, so a
// crash leaves the old batch or the whole new one; "done" is one byte written
// in place and synced.
#include "rename/journal.h"

#include <string.h>

#include "rename/apply.h"
#include "rename/entries.h"
#include "rename/format.h"
#include "rename/row_index.h"

enum : u8 { BATCH_RUNNING = 0, BATCH_DONE = 1 };
enum { HEADER_SIZE = 40, ROW_FIXED = 32, STATE_OFFSET = 8 };
static const u32 BATCH_LIMIT = 0x20000000;  // 512 MiB: far more than any list

struct BatchHeader {
    bool valid;
    u8 state;
    u32 rows;
    u64 seq;
    u64 undoes;
    u64 size;  // of the whole file, at most BATCH_LIMIT
};

static StrBuf folder;
static i32 writing_slot = -1;          // the batch of the Apply under way
static bool recovered[JOURNAL_SLOTS];  // running batches loaded at start-up
static u64 pending_undo;               // the batch the next Apply takes back

void journal_set_folder(Str path) {
    strbuf_clear(&folder);
    if (path.len > 0) strbuf_append(&folder, path.len, path.data);
}

Str journal_folder() { return Str{folder.len, folder.data ? folder.data : ""}; }

void journal_reset_memory() {
    writing_slot = -1;
    for (bool& r : recovered) r = false;
    pending_undo = 0;
}

static i32 slot_path(char* buf, i32 slot) {
    char name[32];
    i32 n = format_bounded(name, sizeof name, "batch-%i.journal", slot);
    return path_join(buf, journal_folder(), Str{n, name});
}

static void put32(u8* p, u32 v) { memcpy(p, &v, 4); }
static void put64(u8* p, u64 v) { memcpy(p, &v, 8); }
static u32 get32(const u8* p) {
    u32 v;
    memcpy(&v, p, 4);
    return v;
}
static u64 get64(const u8* p) {
    u64 v;
    memcpy(&v, p, 8);
    return v;
}

static BatchHeader parse_header(const OsFileData& file) {
    BatchHeader h = {false, 0, 0, 0, 0, 0};
    if (!file.data || file.size < HEADER_SIZE || memcmp(file.data, "TWKJ", 4) != 0 || get32(file.data + 4) != 1 ||
        get64(file.data + 32) < HEADER_SIZE || get64(file.data + 32) > BATCH_LIMIT)
        return h;
    h.valid = true;
    h.size = get64(file.data + 32);
    h.state = file.data[STATE_OFFSET];
    h.rows = get32(file.data + 12);
    h.seq = get64(file.data + 16);
    h.undoes = get64(file.data + 24);
    return h;
}

static BatchHeader read_header(i32 slot) {
    char path[OS_PATH_CAPACITY];
    i32 len = slot_path(path, slot);
    if (len < 0) return BatchHeader{false, 0, 0, 0, 0, 0};
    OsFileData file = os_read_file_head(Str{len, path}, HEADER_SIZE);
    BatchHeader h = parse_header(file);
    os_free_file_data(&file);
    return h;
}

static bool mark_done(i32 slot) {
    char path[OS_PATH_CAPACITY];
    i32 len = slot_path(path, slot);
    u8 done = BATCH_DONE;
    return len >= 0 && os_write_own_file_at(Str{len, path}, STATE_OFFSET, 1, &done) == 0;
}

// ---------------------------------------------------------------------------
// Writing a batch

bool journal_begin(const u8* moves, i32 n) {
    writing_slot = -1;
    if (folder.len == 0) return false;
    // The slot: a free one, else the oldest that is not waiting to be finished.
    BatchHeader headers[JOURNAL_SLOTS];
    u64 newest = 0;
    i32 slot = -1;
    for (i32 s = 0; s < JOURNAL_SLOTS; s++) {
        headers[s] = read_header(s);
        if (headers[s].valid && headers[s].seq > newest) newest = headers[s].seq;
    }
    // An undo takes the place of the batch it takes back, so that undos do
    // not push older batches out.
    for (i32 s = 0; s < JOURNAL_SLOTS && pending_undo != 0; s++)
        if (headers[s].valid && headers[s].seq == pending_undo && !recovered[s]) slot = s;
    for (i32 s = 0; s < JOURNAL_SLOTS && slot < 0; s++)
        if (!headers[s].valid) slot = s;
    if (slot < 0)
        for (i32 s = 0; s < JOURNAL_SLOTS; s++)
            if (!recovered[s] && (slot < 0 || headers[s].seq < headers[slot].seq)) slot = s;
    if (slot < 0) return false;

    u64 size = HEADER_SIZE;
    u32 rows = 0;
    for (i32 r = 0; r < n; r++) {
        if (!moves[r]) continue;
        FileEntry* e = &entry_list.items[r];
        // A row made without looking at the disk: its file is what is there now.
        if (!os_file_id_known(e->file)) {
            char path[OS_PATH_CAPACITY];
            i32 len = path_join(path, str_of(e->directory), str_of(e->current_name));
            if (len >= 0) os_path_identity(Str{len, path}, &e->file);
        }
        size += ROW_FIXED + (u64)e->directory.len + (u64)e->current_name.len + (u64)e->new_name.len;
        rows++;
    }
    if (size > BATCH_LIMIT) return false;
    u8* block = (u8*)os_alloc((u32)size);
    if (!block) return false;
    memset(block, 0, HEADER_SIZE);
    memcpy(block, "TWKJ", 4);
    put32(block + 4, 1);
    block[STATE_OFFSET] = BATCH_RUNNING;
    put32(block + 12, rows);
    put64(block + 16, newest + 1);
    put64(block + 24, pending_undo);
    put64(block + 32, size);
    u8* p = block + HEADER_SIZE;
    for (i32 r = 0; r < n; r++) {
        if (!moves[r]) continue;
        const FileEntry& e = entry_list.items[r];
        put64(p, e.file.volume);
        put64(p + 8, os_file_id_index(e.file));
        put32(p + 16, (u32)r);
        put32(p + 20, (u32)e.directory.len);
        put32(p + 24, (u32)e.current_name.len);
        put32(p + 28, (u32)e.new_name.len);
        p += ROW_FIXED;
        const StrBuf* parts[3] = {&e.directory, &e.current_name, &e.new_name};
        for (const StrBuf* s : parts) {
            if (s->len) memcpy(p, s->data, (size_t)s->len);
            p += s->len;
        }
    }
    char path[OS_PATH_CAPACITY];
    i32 len = slot_path(path, slot);
    bool ok =
        len >= 0 && os_replace_own_file(Str{len, path}, (i32)size, block) == 0 && os_sync_folder(journal_folder()) == 0;
    os_free(block);
    if (!ok) return false;
    writing_slot = slot;
    pending_undo = 0;
    // The batches found unfinished at start-up are covered by this one now.
    for (i32 s = 0; s < JOURNAL_SLOTS; s++)
        if (recovered[s] && mark_done(s)) recovered[s] = false;
    return true;
}

void journal_finish(const u8* moved, i32 n) {
    // Every folder a file moved in, once: the renames reach the disk before
    // the batch says it is done.
    const StrBuf* last = nullptr;
    for (i32 r = 0; r < n; r++) {
        if (!moved[r]) continue;
        const StrBuf& d = entry_list.items[r].directory;
        if (last && last->len == d.len && memcmp(last->data, d.data, (size_t)d.len) == 0) continue;
        os_sync_folder(str_of(d));
        last = &d;
    }
    if (writing_slot >= 0) mark_done(writing_slot);
    writing_slot = -1;
}

// ---------------------------------------------------------------------------
// Reading batches back

struct BatchRow {
    OsFileId id;
    i32 temp_row;
    Str directory, old_name, new_name;
};

// Walks the rows of a batch file; false at the end or on a damaged row.
static bool next_row(const OsFileData& file, u64* at, BatchRow* row) {
    if (*at + ROW_FIXED > (u64)file.size) return false;
    const u8* p = file.data + *at;
    const u64 index = get64(p + 8);
    row->id = OsFileId{(u32)get64(p), (u32)index, (u32)(index >> 32)};
    row->temp_row = (i32)get32(p + 16);
    u64 lens[3] = {get32(p + 20), get32(p + 24), get32(p + 28)};
    if (*at + ROW_FIXED + lens[0] + lens[1] + lens[2] > (u64)file.size) return false;
    const char* text = (const char*)p + ROW_FIXED;
    row->directory = Str{(i64)lens[0], text};
    row->old_name = Str{(i64)lens[1], text + lens[0]};
    row->new_name = Str{(i64)lens[2], text + lens[0] + lens[1]};
    *at += ROW_FIXED + lens[0] + lens[1] + lens[2];
    return true;
}

// Which of the row's names its file is under now: 0 none, 1 old, 2 new, 3 a
// temporary name (written to temp).
static i32 find_file(const BatchRow& row, char* temp, i32* temp_len) {
    char path[OS_PATH_CAPACITY];
    auto holds = [&](Str name) {
        i32 len = path_join(path, row.directory, name);
        OsFileId id;
        return len >= 0 && os_path_identity(Str{len, path}, &id) != OS_PATH_MISSING && os_file_id_equal(id, row.id);
    };
    if (holds(row.new_name)) return 2;
    if (holds(row.old_name)) return 1;
    for (i32 attempt = 0; attempt < APPLY_TEMP_ATTEMPTS; attempt++) {
        *temp_len = apply_temp_name(temp, 64, row.temp_row, attempt);
        if (holds(Str{*temp_len, temp})) return 3;
    }
    return 0;
}

static void set_text(StrBuf* s, Str text) {
    strbuf_clear(s);
    strbuf_append(s, text.len, text.data);
}

// The whole batch, read up to the size its header gives (never more).
static OsFileData read_batch(i32 slot, const BatchHeader& header) {
    char path[OS_PATH_CAPACITY];
    i32 len = slot_path(path, slot);
    if (len < 0 || !header.valid) return OsFileData{0, nullptr};
    OsFileData file = os_read_file_head(Str{len, path}, (u32)header.size);
    if (file.data && (u64)file.size != header.size) os_free_file_data(&file);  // cut short: not ours
    return file;
}

// Rows added as found nowhere may have a file under another row's old name:
// a file trading its way round a cycle when the Apply stopped. One look at
// each old name of the batch finds them, only when some file is missing.
static void find_traders(const OsFileData& file, bool undo, i32 first_added, i32* unfinished, i32* missing) {
    static RowIndex lost;
    if (!row_index_reset(&lost, *missing)) return;
    for (i32 r = first_added; r < entry_list.count; r++)
        if (entry_failure(entry_list.items[r]) == APPLY_NOT_FOUND)
            row_index_add(&lost, row_hash_identity(entry_list.items[r].file), r);
    u64 at = HEADER_SIZE;
    BatchRow row;
    char path[OS_PATH_CAPACITY];
    while (*missing > 0 && next_row(file, &at, &row)) {
        i32 len = path_join(path, row.directory, row.old_name);
        OsFileId id;
        if (len < 0 || os_path_identity(Str{len, path}, &id) == OS_PATH_MISSING) continue;
        i32 r = row_index_find(&lost, row_hash_identity(id), [&](i32 k) {
            const FileEntry& e = entry_list.items[k];
            return os_file_id_equal(e.file, id) && entry_failure(e) == APPLY_NOT_FOUND &&
                   e.directory.len == row.directory.len &&
                   memcmp(e.directory.data, row.directory.data, (size_t)row.directory.len) == 0;
        });
        if (r < 0) continue;
        FileEntry* e = &entry_list.items[r];
        set_text(&e->current_name, row.old_name);
        e->flags &= ~(ENTRY_MOVE_FAILED | ENTRY_FAILURE_MASK);
        if (!undo) {
            e->flags |= ENTRY_MOVE_FAILED | ((u32)APPLY_INTERRUPTED << ENTRY_FAILURE_SHIFT);
            (*unfinished)++;
        }
        (*missing)--;
    }
}

// Adds the rows of one batch. undo: new names are the old ones, and the file
// is looked for under its new name first. Returns rows added; counts in
// *unfinished the rows not yet under their wanted names, in *missing the
// files found nowhere. Files already listed (by identity) are skipped.
static i32 load_batch(const OsFileData& file, bool undo, RowIndex* listed, i32* unfinished, i32* missing) {
    u64 at = HEADER_SIZE;
    BatchRow row;
    i32 added = 0;
    const i32 first_added = entry_list.count;
    const i32 missing_before = *missing;
    while (next_row(file, &at, &row)) {
        const u32 hash = row_hash_identity(row.id);
        i32 known =
            row_index_find(listed, hash, [&](i32 r) { return os_file_id_equal(entry_list.items[r].file, row.id); });
        if (known >= 0) {
            // Already a row: for an undo it gets the name from before the batch.
            if (undo) {
                set_text(&entry_list.items[known].new_name, row.old_name);
                entry_list.items[known].selections.count = 0;
                added++;
            }
            continue;
        }
        char temp[64];
        i32 temp_len = 0;
        i32 where = find_file(row, temp, &temp_len);
        const Str before = undo ? row.new_name : row.old_name;
        const Str wanted = undo ? row.old_name : row.new_name;
        const i32 before_index = entry_list.count;
        if (!entry_list_add(row.directory, before)) break;
        FileEntry* e = &entry_list.items[before_index];
        e->file = row.id;
        set_text(&e->original_name, row.old_name);
        set_text(&e->new_name, wanted);
        Str now = where == 1 ? row.old_name : where == 2 ? row.new_name : where == 3 ? Str{temp_len, temp} : before;
        set_text(&e->current_name, now);
        if (where == 0) {
            e->flags |= ENTRY_MOVE_FAILED | ((u32)APPLY_NOT_FOUND << ENTRY_FAILURE_SHIFT);
            (*missing)++;
        } else if (!undo && where != 2) {
            e->flags |= ENTRY_MOVE_FAILED | ((u32)APPLY_INTERRUPTED << ENTRY_FAILURE_SHIFT);
            (*unfinished)++;
        }
        row_index_add(listed, hash, before_index);
        added++;
    }
    if (*missing > missing_before) {
        i32 lost = *missing - missing_before;
        find_traders(file, undo, first_added, unfinished, &lost);
        *missing = missing_before + lost;
    }
    return added;
}

static bool reset_listed(RowIndex* listed, u32 more) {
    static RowIndex index;
    *listed = RowIndex{0, 0, nullptr};
    if (!row_index_reset(&index, entry_list.count + (i32)more)) return false;
    for (i32 r = 0; r < entry_list.count; r++) {
        const OsFileId id = entry_list.items[r].file;
        if (!os_file_id_known(id)) continue;
        row_index_add(&index, row_hash_identity(id), r);
    }
    *listed = index;
    return true;
}

i32 journal_recover() {
    if (folder.len == 0) return 0;
    i32 added = 0, unfinished = 0, missing = 0;
    // Newest first, so that a file in two unfinished batches gets the newer one.
    BatchHeader headers[JOURNAL_SLOTS];
    for (i32 s = 0; s < JOURNAL_SLOTS; s++) headers[s] = read_header(s);
    for (;;) {
        i32 slot = -1;
        for (i32 s = 0; s < JOURNAL_SLOTS; s++)
            if (headers[s].valid && headers[s].state == BATCH_RUNNING && !recovered[s] &&
                (slot < 0 || headers[s].seq > headers[slot].seq))
                slot = s;
        if (slot < 0) break;
        recovered[slot] = true;
        OsFileData file = read_batch(slot, headers[slot]);
        RowIndex listed;
        if (file.data && reset_listed(&listed, headers[slot].rows))
            added += load_batch(file, false, &listed, &unfinished, &missing);
        os_free_file_data(&file);
    }
    if (added > 0) {
        os_print(
            "An Apply of %i files was interrupted; %i of them are not under their new names yet.\n"
            "Press \"Apply changes\" to finish it, or \"Restore original names\" and then \"Apply changes\" "
            "to take it back.\n",
            added, unfinished);
        if (missing) os_print("%i of its files are under none of their names; their rows are left alone.\n", missing);
    }
    return added;
}

i32 journal_load_undo() {
    if (folder.len == 0) return 0;
    BatchHeader headers[JOURNAL_SLOTS];
    for (i32 s = 0; s < JOURNAL_SLOTS; s++) headers[s] = read_header(s);
    // Newest first: a batch that took another back hides both.
    u64 taken_back[JOURNAL_SLOTS];
    i32 taken = 0;
    u64 below = ~(u64)0;
    for (;;) {
        i32 slot = -1;
        for (i32 s = 0; s < JOURNAL_SLOTS; s++)
            if (headers[s].valid && headers[s].seq < below && (slot < 0 || headers[s].seq > headers[slot].seq))
                slot = s;
        if (slot < 0) return 0;
        const BatchHeader& h = headers[slot];
        below = h.seq;
        bool hidden = false;
        for (i32 k = 0; k < taken; k++) hidden |= taken_back[k] == h.seq;
        if (h.undoes != 0 && taken < JOURNAL_SLOTS) taken_back[taken++] = h.undoes;
        if (hidden || h.undoes != 0 || h.state != BATCH_DONE) continue;
        OsFileData file = read_batch(slot, h);
        RowIndex listed;
        i32 unfinished = 0, missing = 0, added = 0;
        if (file.data && reset_listed(&listed, h.rows)) added = load_batch(file, true, &listed, &unfinished, &missing);
        os_free_file_data(&file);
        if (added == 0) return 0;
        pending_undo = h.seq;
        os_print("Loaded the last Apply (%i files) to take it back: press \"Apply changes\".\n", added);
        if (missing) os_print("%i of its files are not where it left them; their rows are left alone.\n", missing);
        return added;
    }
}
