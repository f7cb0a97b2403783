// file_data.cpp - the rows' file data, read once per row (file_data.h).
#include "rename/file_data.h"

#include <string.h>

#include "rename/exif.h"
#include "rename/format.h"

struct FileDataTable {
    FileFacts* facts;  // by row id
    u8* exif_read;     // by row id: the EXIF block was looked for
    i32 capacity;      // ids below it have a record
};

static FileDataTable file_data = {nullptr, nullptr, 0};

void file_data_clear() {
    if (file_data.facts) os_free(file_data.facts);
    if (file_data.exif_read) os_free(file_data.exif_read);
    file_data = FileDataTable{nullptr, nullptr, 0};
}

const FileFacts* file_data_of(i32 id) {
    if (id < 0 || id >= file_data.capacity || !file_data.facts[id].known) return nullptr;
    return &file_data.facts[id];
}

// Days since 1970-01-01 to the calendar date (Howard Hinnant's civil_from_days).
CivilTime civil_from_seconds(i64 seconds) {
    i64 days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    i64 rest = seconds - days * 86400;
    days += 719468;
    const i64 era = (days >= 0 ? days : days - 146096) / 146097;
    const i64 doe = days - era * 146097;
    const i64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const i64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const i64 mp = (5 * doy + 2) / 153;
    const i64 d = doy - (153 * mp + 2) / 5 + 1;
    const i64 m = mp < 10 ? mp + 3 : mp - 9;
    CivilTime t;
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
};

static const i32 LOAD_PIECE = 64;

static void load_row(FileEntry* entry, bool exif) {
    FileFacts* f = &file_data.facts[entry->id];
    const bool first = !f->known;
    if (!first && (!exif || file_data.exif_read[entry->id])) return;
    char path[OS_PATH_CAPACITY];
    if (path_join(path, entry_directory(*entry), str_of(entry->current_name)) < 0) {
        f->known = 1;
        f->exif_reason = EXIF_NOT_IMAGE;
        return;
    }
    const Str p = {(i64)strlen(path), path};
    OsFileInfo info;
    OsFileData head = {0, nullptr};
    const i32 looked = os_read_file_start(p, exif ? FILE_DATA_FIRST_READ : 0, &info, exif ? &head : nullptr);
    f->known = 1;
    if (looked) {
        f->has_stat = 1;
        f->size = info.size;
        f->modified = info.modified;
        f->mtime = civil_from_seconds(info.modified + info.utc_offset);
    }
    if (!exif) return;
    file_data.exif_read[entry->id] = 1;
    if (!looked) {
        f->exif_reason = EXIF_NOT_IMAGE;
        return;
    }
    ExifInfo e;
    exif_read(head.data, head.size, &e);
    // The EXIF block lies past the first read, or goes on past it: once more,
    // as far as the reader ever looks.
    if (e.reason == EXIF_CUT && head.size == FILE_DATA_FIRST_READ) {
        os_free_file_data(&head);
        if (os_read_file_start(p, EXIF_READ_LIMIT, &info, &head)) exif_read(head.data, head.size, &e);
    }
    os_free_file_data(&head);
    f->exif_reason = e.reason;
    f->has_exif_date = e.has_date;
    f->exif_date = e.date;
    f->has_model = e.has_model;
    memcpy(f->model, e.model, sizeof f->model);
    f->model_len = e.model_len;
}

static void load_piece(void* context, i32 piece) {
    const LoadJob* job = (const LoadJob*)context;
    const PieceRange rows = os_piece_range(piece, entry_list.count, LOAD_PIECE);
    for (i32 r = rows.begin; r < rows.end; r++) {
        FileEntry* entry = &entry_list.items[r];
        if (entry->selections.count > 0 && entry->id >= 0 && entry->id < file_data.capacity) load_row(entry, job->exif);
    }
}

// Room for every id there is; false without memory.
static bool make_room() {
    i32 need = entry_counter + 1;
    if (need <= file_data.capacity) return true;
    i32 capacity = file_data.capacity ? file_data.capacity : 256;
    while (capacity < need) capacity *= 2;
    FileFacts* facts = (FileFacts*)os_alloc_zeroed((u32)capacity * (u32)sizeof(FileFacts));
    u8* exif = (u8*)os_alloc_zeroed((u32)capacity);
    if (!facts || !exif) {
        if (facts) os_free(facts);
        if (exif) os_free(exif);
        return false;
    }
    if (file_data.facts) {
        memcpy(facts, file_data.facts, (size_t)file_data.capacity * sizeof(FileFacts));
        memcpy(exif, file_data.exif_read, (size_t)file_data.capacity);
        os_free(file_data.facts);
        os_free(file_data.exif_read);
    }
    file_data = FileDataTable{facts, exif, capacity};
    return true;
}

static void recheck_piece(void*, i32 piece) {
    const PieceRange rows = os_piece_range(piece, entry_list.count, LOAD_PIECE);
    for (i32 r = rows.begin; r < rows.end; r++) {
        const FileEntry* entry = &entry_list.items[r];
        if (entry->id < 0 || entry->id >= file_data.capacity) continue;
        FileFacts* f = &file_data.facts[entry->id];
        if (!f->known) continue;
        char path[OS_PATH_CAPACITY];
        const i32 n = path_join(path, entry_directory(*entry), str_of(entry->current_name));
        OsFileInfo info;
        const bool same = n >= 0 && os_read_file_start(Str{n, path}, 0, &info, nullptr) && f->has_stat &&
                          info.size == f->size && info.modified == f->modified;
        if (same) continue;
        memset(f, 0, sizeof *f);
        file_data.exif_read[entry->id] = 0;
    }
}

void file_data_recheck() {
    if (!file_data.facts || entry_list.count == 0) return;
    os_parallel_run(os_piece_count(entry_list.count, LOAD_PIECE), recheck_piece, nullptr);
}

void file_data_load(bool exif) {
    if (entry_list.count == 0 || !make_room()) return;
    LoadJob job = {exif};
    os_parallel_run(os_piece_count(entry_list.count, LOAD_PIECE), load_piece, &job);
}
