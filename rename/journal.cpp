// journal.cpp - the Apply journal (see journal.h).
//
// A batch file, little-endian: a 48-byte header ("TWKJ", u32 version 2, u8
// state at byte 8: 0 while the batch runs, 1 once it is done, three zero
// bytes, u32 rows, u64 sequence number, u64 the sequence number of the batch
// it takes back or 0, u64 the file's size, u32 CRC-32C, four zero bytes),
// then per row (one per file that moves: a row's, or a companion's that
// follows it): u64 volume, u64 index, u32 identity stamp, i32 temporary-name
// number (the file's place in the Apply's plan), u32 folder length, u32
// old-name length, u32 new-name length, and the three byte strings. The
// checksum covers every byte but the magic, the version, the state (written
// in place later) and itself. The file is written whole to a temporary file
// and renamed into place (os_replace_own_file), then the folder is synced, so
// a crash leaves the old batch or the whole new one; "done" is one byte
// written in place and synced.
#include "rename/journal.h"

#include <string.h>

#include "base/utf8.h"
#include "rename/apply.h"
#include "rename/companions.h"
#include "rename/entries.h"
#include "rename/format.h"
#include "rename/messages.h"
#include "rename/row_index.h"

enum : u8 { BATCH_RUNNING = 0, BATCH_DONE = 1 };
enum { HEADER_SIZE = 48, ROW_FIXED = 36, STATE_OFFSET = 8, CRC_OFFSET = 40, VERSION = 2 };
static const u32 BATCH_LIMIT = 0x20000000;  // 512 MiB: far more than any list
enum { NAME_BYTES = 255 };                  // the longest name Linux file systems take (Windows: 255 UTF-16 units)

// What a slot holds.
enum : u8 {
    SLOT_FREE = 0,     // nothing at its name
    SLOT_BATCH = 1,    // a regular file with a header of ours (the rest is checked when read)
    SLOT_JUNK = 2,     // a regular file that is no batch of ours: written over when a slot is needed
    SLOT_FOREIGN = 3,  // a link, folder, FIFO or device: left alone, never written through
};

struct BatchHeader {
    u8 kind;  // SLOT_
    u8 state;
    u64 seq;
    u64 undoes;
    u64 size;  // of the whole file, at most BATCH_LIMIT
};

static StrBuf folder;
static i32 writing_slot = -1;          // the batch of the Apply under way
static bool writing_undo;              // ... which takes a batch back
static bool recovered[JOURNAL_SLOTS];  // running batches loaded at start-up
static bool refused[JOURNAL_SLOTS];    // batches found damaged: they may be written over
static u64 pending_undo;               // the batch the next Apply takes back
static i64 lock = -1;                  // the lock file's handle while held
static bool refused_now;               // a batch was refused in this call (its message says why)
i32 journal_rows_left_out;

void journal_set_folder(Str path) {
    strbuf_clear(&folder);
    if (path.len > 0) strbuf_append(&folder, path.len, path.data);
}

Str journal_folder() { return Str{folder.len, folder.data ? folder.data : ""}; }

static void release_lock() {
    os_unlock_own_file(lock);
    lock = -1;
}

void journal_reset_memory() {
    writing_slot = -1;
    writing_undo = false;
    for (bool& r : recovered) r = false;
    for (bool& r : refused) r = false;
    pending_undo = 0;
    journal_rows_left_out = 0;
    release_lock();
}

// The lock of the journal folder: OS_LOCK_BUSY while another instance holds it.
static i64 take_lock() {
    if (lock >= 0) return lock;
    char path[OS_PATH_CAPACITY];
    i32 len = path_join(path, journal_folder(), Str{12, "journal.lock"});
    if (len < 0) return OS_LOCK_FAILED;
    lock = os_lock_own_file(Str{len, path});
    const i64 result = lock;
    if (lock < 0) lock = -1;
    return result;
}

static void say_busy() {
    static const char text[] =
        "Another Tarnwick is renaming files with this journal; Apply or undo again when it has finished";
    message_post(MESSAGE_WARNING, Str{(i64)sizeof text - 1, text});
    os_print("%s.\n", text);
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

// ---------------------------------------------------------------------------
// The rules a batch obeys

static bool control_code(u32 code) { return code < 0x20 || (code >= 0x7F && code <= 0x9F); }

// A folder of Windows' kind ("C:/", "//server/"): names there take neither
// '\' nor ':', and their length counts in UTF-16 units.
static bool windows_folder(Str f) {
    const bool drive =
        f.len >= 3 && ((f.data[0] | 0x20) >= 'a' && (f.data[0] | 0x20) <= 'z') && f.data[1] == ':' && f.data[2] == '/';
    return drive || (f.len >= 3 && f.data[0] == '/' && f.data[1] == '/' && f.data[2] != '/');
}

bool journal_folder_ok(Str f) {
    if (f.len < 1 || f.len > OS_PATH_CAPACITY - 1 || f.data[f.len - 1] != '/') return false;
    const bool windows = windows_folder(f);
    i64 at;
    if (windows) at = f.data[1] == ':' ? 3 : 2;
    else if (f.data[0] == '/') at = 1;
    else return false;  // relative
    // Each step between separators: not empty, not '.' or '..', no control
    // character (nor '\' or ':' on Windows, where they are separators or streams).
    while (at < f.len) {
        i64 end = at;
        while (end < f.len && f.data[end] != '/') end++;
        const i64 step = end - at;
        if (step == 0 || (step == 1 && f.data[at] == '.') || (step == 2 && f.data[at] == '.' && f.data[at + 1] == '.'))
            return false;
        for (i64 k = at; k < end;) {
            u32 code;
            k += utf8_next(f.data, end, k, &code);
            if (code == 0 || (code != UTF8_INVALID && control_code(code))) return false;
            if (windows && (code == '\\' || code == ':')) return false;
        }
        at = end + 1;
    }
    return true;
}

bool journal_name_ok(Str name, Str in_folder) {
    if (name.len < 1 || (name.len == 1 && name.data[0] == '.') ||
        (name.len == 2 && name.data[0] == '.' && name.data[1] == '.'))
        return false;
    const bool windows = windows_folder(in_folder);
    i64 units = 0;
    // Most names are ASCII: byte by byte until the first byte beyond it.
    i64 at = 0;
    for (; at < name.len && (u8)name.data[at] < 0x80; at++) {
        const u8 c = (u8)name.data[at];
        if (c < 0x20 || c == 0x7F || c == '/' || (windows && (c == '\\' || c == ':'))) return false;
    }
    units = at;
    while (at < name.len) {
        u32 code;
        at += utf8_next(name.data, name.len, at, &code);
        if (code == '/' || code == 0 || (code != UTF8_INVALID && control_code(code))) return false;
        if (windows && (code == '\\' || code == ':')) return false;
        units += code != UTF8_INVALID && code > 0xFFFF ? 2 : 1;
    }
    return windows ? units <= NAME_BYTES : name.len <= NAME_BYTES;
}

static u32 batch_crc(const u8* data, i64 size) {
    u32 crc = crc32c(0, data + 12, CRC_OFFSET - 12);
    return crc32c(crc, data + CRC_OFFSET + 4, size - CRC_OFFSET - 4);
}

void journal_seal_batch(u8* data, i64 size) {
    if (size >= HEADER_SIZE) put32(data + CRC_OFFSET, batch_crc(data, size));
}

const char* journal_batch_text(u8 reason) {
    switch (reason) {
    case JOURNAL_BATCH_OK:
        return "it holds";
    case JOURNAL_BATCH_NOT_OURS:
        return "it is not a batch of this program";
    case JOURNAL_BATCH_VERSION:
        return "it is of another format version";
    case JOURNAL_BATCH_SIZE:
        return "its size is not the one its header gives";
    case JOURNAL_BATCH_CHECKSUM:
        return "its checksum does not match (it is damaged)";
    case JOURNAL_BATCH_HEADER:
        return "a field of its header is out of range";
    case JOURNAL_BATCH_ROWS:
        return "its rows do not match its row count";
    case JOURNAL_BATCH_FOLDER:
        return "a folder in it is not absolute or has '.' or '..' steps";
    case JOURNAL_BATCH_NAME:
        return "a name in it is no name a file can be given";
    case JOURNAL_BATCH_TEMP_ROW:
        return "a temporary name in it is out of range";
    }
    return "it is damaged";
}

struct BatchRow {
    OsFileId id;
    i32 temp_row;
    Str directory, old_name, new_name;
};

// Walks the rows of a checked batch; false at the end or on a damaged row.
static bool next_row(const u8* data, i64 size, u64* at, BatchRow* row) {
    if (*at + ROW_FIXED > (u64)size) return false;
    const u8* p = data + *at;
    const u64 index = get64(p + 8);
    row->id = OsFileId{(u32)get64(p), (u32)index, (u32)(index >> 32), get32(p + 16)};
    row->temp_row = (i32)get32(p + 20);
    const u64 lens[3] = {get32(p + 24), get32(p + 28), get32(p + 32)};
    if (*at + ROW_FIXED + lens[0] + lens[1] + lens[2] > (u64)size) return false;
    const char* text = (const char*)p + ROW_FIXED;
    row->directory = Str{(i64)lens[0], text};
    row->old_name = Str{(i64)lens[1], text + lens[0]};
    row->new_name = Str{(i64)lens[2], text + lens[0] + lens[1]};
    *at += ROW_FIXED + lens[0] + lens[1] + lens[2];
    return true;
}

u8 journal_check_batch(const u8* data, i64 size) {
    if (!data || size < HEADER_SIZE || memcmp(data, "TWKJ", 4) != 0) return JOURNAL_BATCH_NOT_OURS;
    if (get32(data + 4) != VERSION) return JOURNAL_BATCH_VERSION;
    if (get64(data + 32) != (u64)size || (u64)size > BATCH_LIMIT) return JOURNAL_BATCH_SIZE;
    if (get32(data + CRC_OFFSET) != batch_crc(data, size)) return JOURNAL_BATCH_CHECKSUM;
    const u64 seq = get64(data + 16), undoes = get64(data + 24);
    if (data[STATE_OFFSET] > BATCH_DONE || data[9] || data[10] || data[11] || get32(data + 44) != 0 || seq == 0 ||
        undoes >= seq)
        return JOURNAL_BATCH_HEADER;
    // The row count is bounded by the bytes before anything is made of it.
    const u64 rows = get32(data + 12);
    if (rows * ROW_FIXED > (u64)size - HEADER_SIZE) return JOURNAL_BATCH_ROWS;
    u64 at = HEADER_SIZE;
    BatchRow row;
    const char* last_folder = nullptr;
    i64 last_len = -1;
    for (u64 k = 0; k < rows; k++) {
        if (!next_row(data, size, &at, &row)) return JOURNAL_BATCH_ROWS;
        // Rows of one folder follow each other: each folder is checked once.
        if (row.directory.len != last_len || memcmp(row.directory.data, last_folder, (size_t)last_len) != 0) {
            if (!journal_folder_ok(row.directory)) return JOURNAL_BATCH_FOLDER;
            last_folder = row.directory.data;
            last_len = row.directory.len;
        }
        if (!journal_name_ok(row.old_name, row.directory) || !journal_name_ok(row.new_name, row.directory))
            return JOURNAL_BATCH_NAME;
        if (row.temp_row < 0) return JOURNAL_BATCH_TEMP_ROW;
    }
    return at == (u64)size ? JOURNAL_BATCH_OK : JOURNAL_BATCH_ROWS;
}

// ---------------------------------------------------------------------------
// Slots

// What slot `slot` holds; for a batch, its header (the rest is checked when
// the batch is read).
static BatchHeader read_header(i32 slot) {
    BatchHeader h = {SLOT_FREE, 0, 0, 0, 0};
    char path[OS_PATH_CAPACITY];
    i32 len = slot_path(path, slot);
    if (len < 0) return BatchHeader{SLOT_FOREIGN, 0, 0, 0, 0};
    const u8 kind = os_path_identity(Str{len, path}, nullptr);
    if (kind == OS_PATH_MISSING) return h;
    h.kind = SLOT_FOREIGN;
    if (kind != OS_PATH_FILE) return h;
    OsFileData file = os_read_file_head(Str{len, path}, HEADER_SIZE);
    h.kind = SLOT_JUNK;
    if (file.data && file.size == HEADER_SIZE && memcmp(file.data, "TWKJ", 4) == 0 && get32(file.data + 4) == VERSION &&
        file.data[STATE_OFFSET] <= BATCH_DONE && get64(file.data + 32) <= BATCH_LIMIT) {
        h.kind = SLOT_BATCH;
        h.state = file.data[STATE_OFFSET];
        h.seq = get64(file.data + 16);
        h.undoes = get64(file.data + 24);
        h.size = get64(file.data + 32);
    }
    os_free_file_data(&file);
    return h;
}

static void read_headers(BatchHeader* headers) {
    for (i32 s = 0; s < JOURNAL_SLOTS; s++) headers[s] = read_header(s);
}

static bool mark_done(i32 slot) {
    char path[OS_PATH_CAPACITY];
    i32 len = slot_path(path, slot);
    u8 done = BATCH_DONE;
    return len >= 0 && os_write_own_file_at(Str{len, path}, STATE_OFFSET, 1, &done) == 0;
}

// The slot a new batch goes to: the batch an undo takes back, else a free
// one, else one of no use (damaged, not ours), else the oldest finished
// batch. Never a link or anything else that is not a regular file, never a
// batch waiting to be finished. -1: none.
static i32 choose_slot(const BatchHeader* headers, i32 except) {
    auto usable = [&](i32 s) { return s != except && !recovered[s] && headers[s].kind != SLOT_FOREIGN; };
    for (i32 s = 0; s < JOURNAL_SLOTS && pending_undo != 0; s++)
        if (usable(s) && headers[s].kind == SLOT_BATCH && headers[s].seq == pending_undo) return s;
    for (i32 s = 0; s < JOURNAL_SLOTS; s++)
        if (usable(s) && headers[s].kind == SLOT_FREE) return s;
    for (i32 s = 0; s < JOURNAL_SLOTS; s++)
        if (usable(s) && headers[s].kind == SLOT_JUNK) return s;
    for (i32 s = 0; s < JOURNAL_SLOTS; s++)
        if (usable(s) && refused[s]) return s;
    i32 slot = -1;
    for (i32 s = 0; s < JOURNAL_SLOTS; s++)
        if (usable(s) && headers[s].kind == SLOT_BATCH && headers[s].state == BATCH_DONE &&
            (slot < 0 || headers[s].seq < headers[slot].seq))
            slot = s;
    return slot;
}

// ---------------------------------------------------------------------------
// Writing a batch

static void set_text(StrBuf* s, Str text) {
    strbuf_clear(s);
    strbuf_append(s, text.len, text.data);
}

// The folder a batch records for a row: its own when it obeys the rules, else
// the absolute form of a relative one. Empty when neither does. Rows of one
// folder follow each other, so the answer for the last folder is kept.
struct FolderCache {
    StrBuf last;  // the row folder it answered for
    bool valid;
    u8 kind;  // 0: neither will do, 1: the folder itself, 2: absolute
    Str answer;
    char absolute[OS_PATH_CAPACITY];
};

static Str batch_folder(FolderCache* cache, Str d) {
    if (cache->valid && cache->last.len == d.len && memcmp(cache->last.data, d.data, (size_t)d.len) == 0)
        return cache->kind == 1 ? d : cache->answer;
    strbuf_clear(&cache->last);
    strbuf_append(&cache->last, d.len, d.data);
    cache->valid = true;
    cache->kind = 1;
    if (journal_folder_ok(d)) return cache->answer = d;
    char* buf = cache->absolute;
    i32 len = os_absolute_path(d.len ? d : Str{2, "./"}, buf, OS_PATH_CAPACITY);
    if (len > 0 && buf[len - 1] != '/' && len < OS_PATH_CAPACITY - 1) buf[len++] = '/', buf[len] = 0;
    // "./" comes back as the current folder followed by "./" or "/".
    while (len >= 3 && buf[len - 1] == '/' && buf[len - 2] == '.' && buf[len - 3] == '/') len -= 2;
    const Str absolute = {len, buf};
    cache->kind = len > 0 && journal_folder_ok(absolute) ? 2 : 0;
    return cache->answer = cache->kind ? absolute : Str{0, ""};
}

// Builds a batch of the files of the plan (rename/companions.h: the rows',
// then their companions') marked in `pick`: with `rest`, files an undo did
// not take back, as a batch from the name before (their new names) to the
// name they are under now; otherwise from the current to the new name. Files
// the batch may not hold are unmarked and counted. Null on failure.
static u8* build_batch(u8* pick, i32 n, bool rest, u64 seq, u64 undoes, u8 state, u32* size_out, i32* left_out) {
    u64 size = HEADER_SIZE;
    u32 rows = 0;
    static FolderCache folders;  // the program's one thread writes batches
    folders.valid = false;
    for (i32 r = 0; r < n; r++) {
        if (!pick[r]) continue;
        const FileEntry* e = &plan_row(r);
        const StrBuf& from = rest ? plan_new_name(r) : plan_name(r);
        const StrBuf& to = rest ? plan_name(r) : plan_new_name(r);
        const Str d = batch_folder(&folders, entry_directory(*e));
        if (d.len == 0 || !journal_name_ok(str_of(from), d) || !journal_name_ok(str_of(to), d)) {
            pick[r] = 0;
            (*left_out)++;
            continue;
        }
        // A row made without looking at the disk: its file is what is there now.
        if (!os_file_id_known(plan_file(r))) {
            char path[OS_PATH_CAPACITY];
            i32 len = path_join(path, entry_directory(*e), str_of(plan_name(r)));
            if (len >= 0) os_path_identity(Str{len, path}, &plan_file(r));
        }
        size += ROW_FIXED + (u64)d.len + (u64)from.len + (u64)to.len;
        rows++;
    }
    if (size > BATCH_LIMIT) return nullptr;
    u8* block = (u8*)os_alloc((u32)size);
    if (!block) return nullptr;
    memset(block, 0, HEADER_SIZE);
    memcpy(block, "TWKJ", 4);
    put32(block + 4, VERSION);
    block[STATE_OFFSET] = state;
    put32(block + 12, rows);
    put64(block + 16, seq);
    put64(block + 24, undoes);
    put64(block + 32, size);
    u8* p = block + HEADER_SIZE;
    for (i32 r = 0; r < n; r++) {
        if (!pick[r]) continue;
        const Str d = batch_folder(&folders, entry_directory(plan_row(r)));
        const Str parts[3] = {d, str_of(rest ? plan_new_name(r) : plan_name(r)),
                              str_of(rest ? plan_name(r) : plan_new_name(r))};
        const OsFileId file = plan_file(r);
        put64(p, file.volume);
        put64(p + 8, os_file_id_index(file));
        put32(p + 16, file.stamp);
        put32(p + 20, (u32)r);
        for (i32 k = 0; k < 3; k++) put32(p + 24 + 4 * k, (u32)parts[k].len);
        p += ROW_FIXED;
        for (const Str& s : parts) {
            if (s.len) memcpy(p, s.data, (size_t)s.len);
            p += s.len;
        }
    }
    *size_out = (u32)size;
    return block;  // sealed by the caller, once its sequence number is in
}

static bool write_slot(i32 slot, const u8* block, u32 size) {
    char path[OS_PATH_CAPACITY];
    i32 len = slot_path(path, slot);
    return len >= 0 && os_replace_own_file(Str{len, path}, (i32)size, block) == 0 &&
           os_sync_folder(journal_folder()) == 0;
}

static u64 newest_seq(const BatchHeader* headers) {
    u64 newest = 0;
    for (i32 s = 0; s < JOURNAL_SLOTS; s++)
        if (headers[s].kind == SLOT_BATCH && headers[s].seq > newest) newest = headers[s].seq;
    return newest;
}

// The batch journal_prepare built, until journal_begin writes it.
struct PreparedBatch {
    u8* block;  // null: none
    u32 size;
    i32 left_out;
};
static PreparedBatch prepared;

void journal_prepare(const u8* moves, i32 n) {
    journal_forget_prepared();
    if (folder.len == 0) return;
    u8* pick = (u8*)os_alloc((u32)(n > 0 ? n : 1));
    if (!pick) return;
    memcpy(pick, moves, (size_t)n);
    prepared.block = build_batch(pick, n, false, 0, pending_undo, BATCH_RUNNING, &prepared.size, &prepared.left_out);
    os_free(pick);
}

void journal_forget_prepared() {
    if (prepared.block) os_free(prepared.block);
    prepared = PreparedBatch{};
}

// The batch of the files marked in `moves`, numbered `seq` and sealed: the
// prepared one, else one built now.
static u8* batch_to_write(const u8* moves, i32 n, u64 seq, u32* size) {
    u8* block = prepared.block;
    *size = prepared.size;
    journal_rows_left_out = prepared.left_out;
    prepared = PreparedBatch{};
    if (!block) {
        u8* pick = (u8*)os_alloc((u32)(n > 0 ? n : 1));
        if (!pick) return nullptr;
        memcpy(pick, moves, (size_t)n);
        journal_rows_left_out = 0;
        block = build_batch(pick, n, false, seq, pending_undo, BATCH_RUNNING, size, &journal_rows_left_out);
        os_free(pick);
        if (!block) return nullptr;
    }
    put64(block + 16, seq);
    journal_seal_batch(block, *size);
    return block;
}

u8 journal_begin(const u8* moves, i32 n) {
    writing_slot = -1;
    journal_rows_left_out = 0;
    if (folder.len == 0) {
        journal_forget_prepared();
        return JOURNAL_NONE;
    }
    const i64 held = take_lock();
    if (held == OS_LOCK_BUSY) {
        journal_forget_prepared();
        say_busy();
        return JOURNAL_BUSY;
    }
    BatchHeader headers[JOURNAL_SLOTS];
    if (held >= 0) read_headers(headers);
    const i32 slot = held >= 0 ? choose_slot(headers, -1) : -1;
    if (slot < 0) {
        journal_forget_prepared();
        if (held >= 0) release_lock();
        return JOURNAL_NONE;
    }
    u32 size = 0;
    u8* block = batch_to_write(moves, n, newest_seq(headers) + 1, &size);
    const bool ok = block && write_slot(slot, block, size);
    if (block) os_free(block);
    if (!ok) {
        release_lock();
        return JOURNAL_NONE;
    }
    writing_slot = slot;
    writing_undo = pending_undo != 0;
    pending_undo = 0;
    refused[slot] = false;
    // The batches found unfinished at start-up are covered by this one now.
    for (i32 s = 0; s < JOURNAL_SLOTS; s++)
        if (recovered[s] && mark_done(s)) recovered[s] = false;
    return JOURNAL_WRITTEN;
}

void journal_sync_folders(const u8* moved, i32 n) {
    // Every folder a file moved in, once.
    Str last = {-1, nullptr};
    for (i32 r = 0; r < n; r++) {
        if (!moved[r]) continue;
        const Str d = entry_directory(plan_row(r));
        if (last.len == d.len && memcmp(last.data, d.data, (size_t)d.len) == 0) continue;
        os_sync_folder(d);
        last = d;
    }
}

void journal_finish(const u8* moved, const u8* left, i32 n, bool synced) {
    // The renames reach the disk before the batch says it is done.
    if (!synced) journal_sync_folders(moved, n);
    if (writing_slot >= 0 && writing_undo) {
        // What the undo could not take back stays to be taken back: a batch
        // of those rows, finished, so that the next undo offers them.
        i32 count = 0;
        for (i32 r = 0; r < n; r++) count += left[r] != 0;
        BatchHeader headers[JOURNAL_SLOTS];
        if (count > 0) read_headers(headers);
        const i32 slot = count > 0 ? choose_slot(headers, writing_slot) : -1;
        u8* pick = slot >= 0 ? (u8*)os_alloc((u32)n) : nullptr;
        if (pick) {
            memcpy(pick, left, (size_t)n);
            u32 size = 0;
            i32 left_out = 0;
            u8* block = build_batch(pick, n, true, newest_seq(headers) + 1, 0, BATCH_DONE, &size, &left_out);
            if (block) journal_seal_batch(block, size);
            if (!block || !write_slot(slot, block, size)) {
                static const char text[] = "The files this undo could not take back could not be kept in the journal";
                message_post(MESSAGE_ERROR, Str{(i64)sizeof text - 1, text});
                os_print("%s.\n", text);
            }
            if (block) os_free(block);
            os_free(pick);
        }
    }
    if (writing_slot >= 0) mark_done(writing_slot);
    writing_slot = -1;
    writing_undo = false;
    release_lock();
}

// ---------------------------------------------------------------------------
// Reading batches back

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

// The whole batch, read up to the size its header gives (never more) and
// checked; a batch that does not hold is refused with its reason said.
static OsFileData read_batch(i32 slot, const BatchHeader& header) {
    char path[OS_PATH_CAPACITY];
    i32 len = slot_path(path, slot);
    if (len < 0 || header.kind != SLOT_BATCH) return OsFileData{0, nullptr};
    // One byte more than the header says, to tell a longer file.
    OsFileData file = os_read_file_head(Str{len, path}, (u32)header.size + 1);
    if (!file.data) return file;
    const u8 reason = journal_check_batch(file.data, file.size);
    if (reason != JOURNAL_BATCH_OK) {
        os_free_file_data(&file);
        refused[slot] = true;
        refused_now = true;
        char escaped[OS_PATH_CAPACITY * 4];
        format_escaped(escaped, sizeof escaped, Str{len, path});
        message_postf(MESSAGE_ERROR, "A batch of the journal was refused, %s; nothing of it was used",
                      journal_batch_text(reason));
        os_print("The journal batch %s was refused: %s; nothing of it was used.\n", escaped,
                 journal_batch_text(reason));
    }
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
    while (*missing > 0 && next_row(file.data, file.size, &at, &row)) {
        i32 len = path_join(path, row.directory, row.old_name);
        OsFileId id;
        if (len < 0 || os_path_identity(Str{len, path}, &id) == OS_PATH_MISSING) continue;
        i32 r = row_index_find(&lost, row_hash_identity(id), [&](i32 k) {
            const FileEntry& e = entry_list.items[k];
            return os_file_id_equal(e.file, id) && entry_failure(e) == APPLY_NOT_FOUND &&
                   entry_directory(e).len == row.directory.len &&
                   memcmp(entry_directory(e).data, row.directory.data, (size_t)row.directory.len) == 0;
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

// The companions of the listed rows (rename/companions.h), by identity: a
// batch's file that is one already follows its row.
static RowIndex listed_companions;
static OsFileId* companion_ids;

static bool companion_listed(OsFileId id) {
    return row_index_find(&listed_companions, row_hash_identity(id),
                          [&](i32 k) { return os_file_id_equal(companion_ids[k], id); }) >= 0;
}

// Adds the rows of one batch. undo: new names are the old ones, and the file
// is looked for under its new name first. Returns rows added; counts in
// *unfinished the rows not yet under their wanted names, in *missing the
// files found nowhere. Files already listed (by identity) are skipped; a
// listed row's companion follows that row's new name.
static i32 load_batch(const OsFileData& file, bool undo, RowIndex* listed, i32* unfinished, i32* missing) {
    u64 at = HEADER_SIZE;
    BatchRow row;
    i32 added = 0;
    const i32 first_added = entry_list.count;
    const i32 missing_before = *missing;
    while (next_row(file.data, file.size, &at, &row)) {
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
        if (companion_listed(row.id)) {
            added += undo;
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
    i32 companions = 0;
    for (i32 r = 0; r < entry_list.count; r++) {
        const OsFileId id = entry_list.items[r].file;
        companions += entry_companion_count(entry_list.items[r]);
        if (!os_file_id_known(id)) continue;
        row_index_add(&index, row_hash_identity(id), r);
    }
    *listed = index;
    if (companion_ids) os_free(companion_ids);
    companion_ids = companions > 0 ? (OsFileId*)os_alloc((u32)((i64)companions * (i64)sizeof(OsFileId))) : nullptr;
    if (!row_index_reset(&listed_companions, companions) || (companions > 0 && !companion_ids)) return false;
    i32 k = 0;
    for (i32 r = 0; r < entry_list.count; r++)
        for (i32 c = 0; c < entry_companion_count(entry_list.items[r]); c++) {
            companion_ids[k] = entry_list.items[r].companions->items[c].file;
            if (os_file_id_known(companion_ids[k]))
                row_index_add(&listed_companions, row_hash_identity(companion_ids[k]), k);
            k++;
        }
    return true;
}

i32 journal_recover() {
    if (folder.len == 0) return 0;
    // While another instance holds the lock, its running batch is under way,
    // not interrupted: nothing is taken from the journal now.
    const i64 held = take_lock();
    if (held == OS_LOCK_BUSY) {
        static const char text[] =
            "Another Tarnwick is renaming files now; an interrupted Apply is looked for at the next start";
        message_post(MESSAGE_INFO, Str{(i64)sizeof text - 1, text});
        os_print("%s.\n", text);
        return 0;
    }
    i32 added = 0, unfinished = 0, missing = 0;
    // Newest first, so that a file in two unfinished batches gets the newer one.
    BatchHeader headers[JOURNAL_SLOTS];
    read_headers(headers);
    for (;;) {
        i32 slot = -1;
        for (i32 s = 0; s < JOURNAL_SLOTS; s++)
            if (headers[s].kind == SLOT_BATCH && headers[s].state == BATCH_RUNNING && !recovered[s] && !refused[s] &&
                (slot < 0 || headers[s].seq > headers[slot].seq))
                slot = s;
        if (slot < 0) break;
        OsFileData file = read_batch(slot, headers[slot]);
        if (file.data) recovered[slot] = true;
        RowIndex listed;
        if (file.data && reset_listed(&listed, get32(file.data + 12)))
            added += load_batch(file, false, &listed, &unfinished, &missing);
        os_free_file_data(&file);
        if (!recovered[slot]) refused[slot] = true;  // not read (gone, unreadable): not again
    }
    release_lock();
    if (added > 0) {
        char files[32], wait[32], lost[32];
        format_count(files, sizeof files, added);
        format_count(wait, sizeof wait, unfinished);
        format_count(lost, sizeof lost, missing);
        os_print(
            "An Apply of %s files was interrupted; %s of them are not under their new names yet.\n"
            "Press \"Apply changes\" to finish it, or \"Restore original names\" and then \"Apply changes\" "
            "to take it back.\n",
            files, wait);
        if (missing) os_print("%s of its files are under none of their names; their rows are left alone.\n", lost);
        if (missing)
            message_postf(MESSAGE_WARNING,
                          "%s files of an interrupted Apply are listed (%s under none of their names); Apply "
                          "finishes it, Restore + Apply takes it back",
                          files, lost);
        else
            message_postf(
                MESSAGE_WARNING,
                "%s files of an interrupted Apply are listed; Apply finishes it, Restore + Apply takes it back", files);
    }
    return added;
}

static i32 load_undo_locked() {
    BatchHeader headers[JOURNAL_SLOTS];
    read_headers(headers);
    // Newest first: a batch that took another back hides both.
    u64 taken_back[JOURNAL_SLOTS];
    i32 taken = 0;
    u64 below = ~(u64)0;
    for (;;) {
        i32 slot = -1;
        for (i32 s = 0; s < JOURNAL_SLOTS; s++)
            if (headers[s].kind == SLOT_BATCH && headers[s].seq < below &&
                (slot < 0 || headers[s].seq > headers[slot].seq))
                slot = s;
        if (slot < 0) return 0;
        const BatchHeader& h = headers[slot];
        below = h.seq;
        bool hidden = false;
        for (i32 k = 0; k < taken; k++) hidden |= taken_back[k] == h.seq;
        if (h.undoes != 0 && taken < JOURNAL_SLOTS) taken_back[taken++] = h.undoes;
        if (hidden || h.undoes != 0 || h.state != BATCH_DONE) continue;
        // A batch that does not hold ends the walk: an older one is not taken
        // back past a newer one nobody can read.
        OsFileData file = read_batch(slot, h);
        if (!file.data) return 0;
        RowIndex listed;
        i32 unfinished = 0, missing = 0, added = 0;
        if (reset_listed(&listed, get32(file.data + 12)))
            added = load_batch(file, true, &listed, &unfinished, &missing);
        os_free_file_data(&file);
        if (added == 0) return 0;
        pending_undo = h.seq;
        char files[32], lost[32];
        format_count(files, sizeof files, added);
        format_count(lost, sizeof lost, missing);
        os_print("Loaded the last Apply (%s files) to take it back: press \"Apply changes\".\n", files);
        if (missing) os_print("%s of its files are not where it left them; their rows are left alone.\n", lost);
        if (missing)
            message_postf(MESSAGE_INFO,
                          "The last Apply (%s files) is listed to be taken back (%s not where it left them): "
                          "press Apply",
                          files, lost);
        else message_postf(MESSAGE_INFO, "The last Apply (%s files) is listed to be taken back: press Apply", files);
        return added;
    }
}

i32 journal_load_undo() {
    if (folder.len == 0) return 0;
    const i64 held = take_lock();
    if (held == OS_LOCK_BUSY) {
        say_busy();
        return -1;
    }
    refused_now = false;
    i32 added = load_undo_locked();
    if (held >= 0) release_lock();
    if (added == 0 && !refused_now) {
        static const char text[] = "No finished Apply to take back";
        message_post(MESSAGE_INFO, Str{(i64)sizeof text - 1, text});
    }
    return added;
}
