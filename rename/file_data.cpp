// file_data.cpp - the rows' file data, read once per row (file_data.h).
#include "rename/file_data.h"

#include <string.h>

#include "base/tuning.h"
#include "rename/exif.h"
#include "rename/format.h"

// What a row's record holds: written whole by whoever reads the file, then
// published through its state (a release store), so that the window may
// paint a row's data while a thread of its own reads other rows'.
enum : u8 {
    FILE_LOOKED = 1,  // size and time (or that the file could not be looked at)
    FILE_EXIF = 2,    // the EXIF block was looked for
};

// Both arrays are indexed by row id rather than by row position, and are allocated, grown and
// freed together. A state byte of 0 means the record beside it says nothing yet.
struct FileDataTable {
    FileFacts* facts;  // by row id
    u8* state;         // by row id: FILE_ bits
    i32 capacity;      // ids below it have a record
};

static FileDataTable file_data = {nullptr, nullptr, 0};

// The acquire load pairs with the release store in load_row: a thread that sees a bit set also
// sees the record written before it.
static u8 state_of(i32 id) { return __atomic_load_n(&file_data.state[id], __ATOMIC_ACQUIRE); }

// Capacity 0 puts every id out of range, so file_data_of answers null until make_room builds a new
// table. Pointers it returned earlier are dead after this.
void file_data_clear() {
    if (file_data.facts) os_free(file_data.facts);
    if (file_data.state) os_free(file_data.state);
    file_data = FileDataTable{nullptr, nullptr, 0};
}

// The result points into the table itself, so it holds only until file_data_clear or until
// make_room moves the records to a larger block.
const FileFacts* file_data_of(i32 id, bool exif) {
    if (id < 0 || id >= file_data.capacity) return nullptr;
    const u8 state = state_of(id);
    if (!(state & FILE_LOOKED) || (exif && !(state & FILE_EXIF))) return nullptr;
    return &file_data.facts[id];
}

// Days since 1970-01-01 to the calendar date (Howard Hinnant's civil_from_days).
CivilTime civil_from_seconds(i64 seconds) {
    // Rounds down for moments before 1970 too, so that rest stays within 0 to 86399: -1 second
    // gives day -1 and rest 86399, which is 23:59:59 on the day before.
    i64 days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    i64 rest = seconds - days * 86400;
    // Moves day 0 to 1 March of year 0, so that the leap day ends a year. Day 0 of 1970 becomes
    // 719468: era 4, doe 135080, yoe 369, doy 306, mp 10, hence day 1 of month 1.
    days += 719468;
    const i64 era = (days >= 0 ? days : days - 146096) / 146097;
    const i64 doe = days - era * 146097;
    const i64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const i64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const i64 mp = (5 * doy + 2) / 153;
    const i64 d = doy - (153 * mp + 2) / 5 + 1;
    const i64 m = mp < 10 ? mp + 3 : mp - 9;
    CivilTime t;
    // January and February close the March-based year, so they belong to the next calendar year:
    // 369 + 1600 + 1 = 1970.
    t.year = (i32)(yoe + era * 400 + (m <= 2 ? 1 : 0));
    t.month = (u8)m;
    t.day = (u8)d;
    t.hour = (u8)(rest / 3600);
    t.minute = (u8)(rest / 60 % 60);
    t.second = (u8)(rest % 60);
    return t;
}

struct LoadJob {
    bool exif;
    i32 begin, end;  // the rows
};

static const i32 LOAD_PIECE = 64;

// Whether the row's file is to be read for the template (its selections
// are what the fill fills).
static bool wants_read(const FileEntry* entry, bool exif) {
    // A row whose size and time are known is still wanted when the EXIF block is asked for and was
    // not looked for. The id test comes before state_of, which indexes without a check.
    if (entry->selections.count == 0 || entry->id < 0 || entry->id >= file_data.capacity) return false;
    const u8 state = state_of(entry->id);
    return !(state & FILE_LOOKED) || (exif && !(state & FILE_EXIF));
}

// Reads the row's file into a record of its own, then publishes it whole.
static void load_row(FileEntry* entry, bool exif) {
    // Works on a copy of the present record, so that fields this read does not set keep what an
    // earlier one found.
    FileFacts f = file_data.facts[entry->id];
    u8 state = state_of(entry->id) | FILE_LOOKED;
    char path[OS_PATH_CAPACITY];
    if (path_join(path, entry_directory(*entry), str_of(entry->current_name)) < 0) {
        f.known = 1;
        f.exif_reason = EXIF_NOT_IMAGE;
        file_data.facts[entry->id] = f;
        // Sets both bits even when only size and time were asked for: a path that cannot be built
        // would fail again, and the row would otherwise be tried at each request.
        __atomic_store_n(&file_data.state[entry->id], (u8)(FILE_LOOKED | FILE_EXIF), __ATOMIC_RELEASE);
        return;
    }
    const Str p = {(i64)strlen(path), path};
    OsFileInfo info;
    OsFileData head = {0, nullptr};
    const i32 looked = os_read_file_start(p, exif ? FILE_DATA_FIRST_READ : 0, &info, exif ? &head : nullptr);
    f.known = 1;
    if (looked) {
        f.has_stat = 1;
        f.size = info.size;
        f.modified = info.modified;
        // Only the calendar time gets the offset. The modified field keeps the plain value, which
        // file_data_recheck compares with a new look at the file.
        f.mtime = civil_from_seconds(info.modified + info.utc_offset);
    }
    if (exif) {
        state |= FILE_EXIF;
        ExifInfo e;
        if (looked) {
            exif_read(head.data, head.size, &e);
            // The EXIF block lies past the first read, or goes on past it: once
            // more, as far as the reader ever looks.
            if (e.reason == EXIF_CUT && head.size == FILE_DATA_FIRST_READ) {
                // The first buffer goes before head is filled again. Should the second read fail,
                // e still holds the first result, EXIF_CUT.
                os_free_file_data(&head);
                if (os_read_file_start(p, EXIF_READ_LIMIT, &info, &head)) exif_read(head.data, head.size, &e);
            }
            os_free_file_data(&head);
            f.exif_reason = e.reason;
            f.has_exif_date = e.has_date;
            f.exif_date = e.date;
            f.has_model = e.has_model;
            memcpy(f.model, e.model, sizeof f.model);
            f.model_len = e.model_len;
        } else {
            f.exif_reason = EXIF_NOT_IMAGE;
        }
    }
    file_data.facts[entry->id] = f;
    // Must follow the record's assignment: published earlier, the bits would let file_data_of hand
    // out a record not yet written.
    __atomic_store_n(&file_data.state[entry->id], state, __ATOMIC_RELEASE);
}

static void load_piece(void* context, i32 piece) {
    const LoadJob* job = (const LoadJob*)context;
    const PieceRange rows = os_piece_range(piece, job->end - job->begin, LOAD_PIECE);
    for (i32 r = job->begin + rows.begin; r < job->begin + rows.end; r++) {
        FileEntry* entry = &entry_list.items[r];
        if (wants_read(entry, job->exif)) load_row(entry, job->exif);
    }
}

static void load_range(bool exif, i32 begin, i32 end) {
    LoadJob job = {exif, begin, end};
    os_parallel_run(os_piece_count(end - begin, LOAD_PIECE), load_piece, &job);
}

// Room for every id there is; false without memory.
static bool make_room() {
    // Ids run up to entry_counter, hence the one more. With 700 ids, need is 701 and the capacity
    // doubles from 256 to 512 to 1024.
    i32 need = entry_counter + 1;
    if (need <= file_data.capacity) return true;
    i32 capacity = file_data.capacity ? file_data.capacity : 256;
    while (capacity < need) capacity *= 2;
    FileFacts* facts = (FileFacts*)os_alloc_zeroed((u32)capacity * (u32)sizeof(FileFacts));
    u8* state = (u8*)os_alloc_zeroed((u32)capacity);
    // Both blocks must exist before the old table is touched, so a failure leaves the records and
    // capacity as they were.
    if (!facts || !state) {
        if (facts) os_free(facts);
        if (state) os_free(state);
        return false;
    }
    if (file_data.facts) {
        memcpy(facts, file_data.facts, (size_t)file_data.capacity * sizeof(FileFacts));
        memcpy(state, file_data.state, (size_t)file_data.capacity);
        os_free(file_data.facts);
        os_free(file_data.state);
    }
    file_data = FileDataTable{facts, state, capacity};
    return true;
}

static void recheck_piece(void*, i32 piece) {
    const PieceRange rows = os_piece_range(piece, entry_list.count, LOAD_PIECE);
    for (i32 r = rows.begin; r < rows.end; r++) {
        const FileEntry* entry = &entry_list.items[r];
        if (entry->id < 0 || entry->id >= file_data.capacity) continue;
        FileFacts* f = &file_data.facts[entry->id];
        if (!state_of(entry->id)) continue;
        char path[OS_PATH_CAPACITY];
        const i32 n = path_join(path, entry_directory(*entry), str_of(entry->current_name));
        OsFileInfo info;
        // The comparisons come last because info is filled only by a look that succeeded. A record
        // without has_stat never counts as the same, so its file is tried again at the next load.
        const bool same = n >= 0 && os_read_file_start(Str{n, path}, 0, &info, nullptr) && f->has_stat &&
                          info.size == f->size && info.modified == f->modified;
        if (same) continue;
        memset(f, 0, sizeof *f);
        // Drops both bits, so a changed file has its EXIF block read again as well as its size and
        // time.
        file_data.state[entry->id] = 0;
    }
}

void file_data_recheck() {
    if (!file_data.facts || entry_list.count == 0) return;
    os_parallel_run(os_piece_count(entry_list.count, LOAD_PIECE), recheck_piece, nullptr);
}

void file_data_load(bool exif) {
    if (entry_list.count == 0 || !make_room()) return;
    load_range(exif, 0, entry_list.count);
}

struct ListJob {
    bool exif;
    const i32* rows;
    i32 count;
};

static const i32 LIST_PIECE = 4;

static void load_listed(void* context, i32 piece) {
    const ListJob* job = (const ListJob*)context;
    const PieceRange range = os_piece_range(piece, job->count, LIST_PIECE);
    for (i32 k = range.begin; k < range.end; k++) {
        const i32 r = job->rows[k];
        // Listed positions outside the present list are passed over, here as in the scan of
        // file_data_load_rows.
        if (r < 0 || r >= entry_list.count) continue;
        FileEntry* entry = &entry_list.items[r];
        if (wants_read(entry, job->exif)) load_row(entry, job->exif);
    }
}

void file_data_load_rows(bool exif, const i32* rows, i32 count) {
    if (count <= 0 || !make_room()) return;
    // Every frame of the preview asks: most find every row read already.
    bool any = false;
    for (i32 k = 0; k < count && !any; k++)
        any = rows[k] >= 0 && rows[k] < entry_list.count && wants_read(&entry_list.items[rows[k]], exif);
    if (!any) return;
    ListJob job = {exif, rows, count};
    os_parallel_run(os_piece_count(count, LIST_PIECE), load_listed, &job);
}

i32 file_data_to_read(bool exif) {
    if (entry_list.count == 0 || !make_room()) return 0;
    i32 n = 0;
    // Each wanted row adds 1. The make_room call above matters as much as the count, since
    // file_data_load_watched never grows the table.
    for (i32 r = 0; r < entry_list.count; r++) n += wants_read(&entry_list.items[r], exif);
    return n;
}

void file_data_load_watched(bool exif, OsWalkWatch* watch) {
    // A step of 0 or less would never move begin forward, so it becomes 1.
    const i32 step = tuning.file_data_step_rows > 0 ? tuning.file_data_step_rows : 1;
    i64 read = 0;
    for (i32 begin = 0; begin < entry_list.count; begin += step) {
        if (watch->stop && os_atomic_load(watch->stop)) return;
        const i32 end = entry_list.count - begin < step ? entry_list.count : begin + step;
        // Counted before the load, because a row that has been read is no longer wanted. A step
        // with nothing wanted skips the hook, the load and the wake.
        i32 wanted = 0;
        for (i32 r = begin; r < end; r++) wanted += wants_read(&entry_list.items[r], exif);
        if (wanted == 0) continue;
        file_data_step(read);
        load_range(exif, begin, end);
        read += wanted;
        os_atomic_store(watch->found, read);
        const u64 now = os_get_ticks();
        // Wakes the window at most once in 33 milliseconds, about 30 times a second, however fast
        // the steps go.
        if (os_ticks_to_microseconds(now - watch->last_wake) >= 33000) {
            watch->last_wake = now;
            os_wake_window();
        }
    }
}

// The hook starts as a function that does nothing, so it is called without a null test.
static void no_step(i64) {}
FileDataStep file_data_step = no_step;
