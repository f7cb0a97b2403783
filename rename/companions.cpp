// companions.cpp - finding the files that follow a row, their new names, and
// the check that none of those new names is taken.
#include "rename/companions.h"

#include <stdlib.h>
#include <string.h>

#include "base/ascii.h"
#include "base/names.h"
#include "rename/changes.h"
#include "rename/format.h"
#include "rename/row_index.h"

u8 companions_enabled = 1;
u8 any_companion_clash = 0;

// Set once any row got a companion, and never cleared: rows taken out keep
// theirs in the history and may come back. Until then no row has one, none
// is marked, and the check after every keystroke costs nothing.
static u8 companions_found = 0;
CompanionMoves companion_moves;

static bool same_bytes(const char* a, i64 an, const char* b, i64 bn) {
    return an == bn && (an == 0 || memcmp(a, b, (size_t)an) == 0);
}

i64 companion_prefix(Str row, Str name) {
    const i64 ext = name_extension_start(row);
    if (ext >= row.len) return -1;  // no extension: no companions
    if (same_bytes(row.data, row.len, name.data, name.len)) return -1;
    if (name.len > row.len + 1 && memcmp(name.data, row.data, (size_t)row.len) == 0 && name.data[row.len] == '.')
        return row.len;
    if (name.len > ext + 1 && memcmp(name.data, row.data, (size_t)ext) == 0 && name.data[ext] == '.') return ext;
    return -1;
}

void companion_new_name(const FileEntry* row, const Companion* c, StrBuf* out) {
    strbuf_clear(out);
    const Str name = str_of(c->name);
    const i64 prefix = companion_prefix(str_of(row->current_name), name);
    if (prefix < 0) {
        strbuf_append(out, name.len, name.data);
        return;
    }
    const Str renamed = str_of(row->new_name);
    // The whole name it extended becomes the whole new name; the stem, the new stem.
    const i64 base = prefix == row->current_name.len ? renamed.len : name_extension_start(renamed);
    strbuf_append(out, base, renamed.data);
    strbuf_append(out, name.len - prefix, name.data + prefix);
}

i32 companion_new_name_into(const FileEntry* row, const Companion* c, char* buf, i32 cap) {
    const Str name = str_of(c->name);
    const i64 prefix = companion_prefix(str_of(row->current_name), name);
    const Str renamed = str_of(row->new_name);
    const i64 base = prefix < 0 ? 0 : prefix == row->current_name.len ? renamed.len : name_extension_start(renamed);
    const i64 rest = prefix < 0 ? name.len : name.len - prefix;
    if (base + rest > cap) return -1;
    if (base > 0) memcpy(buf, renamed.data, (size_t)base);
    if (rest > 0) memcpy(buf + base, name.data + (name.len - rest), (size_t)rest);
    return (i32)(base + rest);
}

static u32 bytes_hash(const char* bytes, i64 n, bool fold) {
    return row_hash_end(row_hash_bytes(row_hash_begin(), bytes, n, fold));
}

static int compare_companions(const void* pa, const void* pb) {
    const Companion* a = (const Companion*)pa;
    const Companion* b = (const Companion*)pb;
    const i64 n = a->name.len < b->name.len ? a->name.len : b->name.len;
    const int d = memcmp(a->name.data, b->name.data, (size_t)n);
    if (d != 0) return d;
    return a->name.len < b->name.len ? -1 : (a->name.len > b->name.len ? 1 : 0);
}

// The rows of one folder (indices into entry_list) and tables of their names
// and stems: one listing of the folder gives each of its files to the row it
// follows.
static void find_in_folder(Str folder, const i32* rows, i32 n, RowIndex* names, RowIndex* stems) {
    for (i32 k = 0; k < n; k++) entry_free_companions(&entry_list.items[rows[k]]);
    if (!row_index_reset(names, n) || !row_index_reset(stems, n)) return;
    for (i32 k = 0; k < n; k++) {
        const StrBuf& name = entry_list.items[rows[k]].current_name;
        const i64 ext = name_extension_start(str_of(name));
        if (!row_index_add(names, bytes_hash(name.data, name.len, false), k)) return;
        if (ext < name.len && !row_index_add(stems, bytes_hash(name.data, ext, false), k)) return;
    }
    OsPathList files = {nullptr, 0, 0, 0};
    os_list_folder_files(folder, 0, 0x7FFFFFF0, &files, nullptr);
    for (const char* path = files.paths; path && *path; path += strlen(path) + 1) {
        const i64 path_len = (i64)strlen(path);
        if (path_len <= folder.len) continue;
        const char* name = path + folder.len;
        const i64 len = path_len - folder.len;
        auto is_row = [&](i32 k) {
            const StrBuf& r = entry_list.items[rows[k]].current_name;
            return same_bytes(r.data, r.len, name, len);
        };
        if (row_index_find(names, bytes_hash(name, len, false), is_row) >= 0) continue;  // a row itself
        // Every prefix of the name before one of its dots may be a row's name
        // or stem; the longest wins, and among equals the row added first.
        i32 best = -1;
        for (i64 p = 1; p < len - 1; p++) {
            if (name[p] != '.') continue;
            auto pick = [&](i32 k, bool whole) {
                const StrBuf& r = entry_list.items[rows[k]].current_name;
                const i64 ext = name_extension_start(str_of(r));
                if (ext >= r.len) return false;  // no extension
                if (whole ? !same_bytes(r.data, r.len, name, p) : !same_bytes(r.data, ext, name, p)) return false;
                if (best < 0 || companion_prefix(str_of(entry_list.items[best].current_name), Str{len, name}) < p ||
                    entry_list.items[rows[k]].id < entry_list.items[best].id)
                    best = rows[k];
                return false;  // look at every row of that name or stem
            };
            const u32 h = bytes_hash(name, p, false);
            row_index_find(names, h, [&](i32 k) { return pick(k, true); });
            row_index_find(stems, h, [&](i32 k) { return pick(k, false); });
        }
        if (best < 0) continue;
        Companion c = {strbuf_from_bytes(len, name), OsFileId{0, 0, 0, 0}};
        if (!c.name.data) continue;
        os_path_identity(Str{path_len, path}, &c.file);
        FileEntry* row = &entry_list.items[best];
        if (!entry_add_companion(row, c)) strbuf_free(&c.name);
        __atomic_store_n(&companions_found, (u8)1, __ATOMIC_RELAXED);  // folders are looked at side by side
    }
    os_path_list_free(&files);
    for (i32 k = 0; k < n; k++) {
        FileEntry* row = &entry_list.items[rows[k]];
        if (entry_companion_count(*row) > 1)
            qsort(row->companions->items, (size_t)row->companions->count, sizeof(Companion), compare_companions);
    }
}

struct Followers {
    const FileEntry* rows;
    i32 n;
    const RowIndex* names;
    const RowIndex* stems;
    u8* follows;  // per row: it follows another
};

static const i32 FOLLOWER_PIECE = 4096;

// The keys of the new rows, hashed on the worker threads: per row its whole
// name's and its stem's hash and whether it has an extension (a name without
// one leads nothing), and per piece whether a name in it has two dots.
struct FollowerKeys {
    const FileEntry* rows;
    i32 n;
    u32* hashes;  // 2 per row
    u8* can_lead;
    u8* two_dots;
};

static void hash_followers(void* context, i32 piece) {
    FollowerKeys* keys = (FollowerKeys*)context;
    const PieceRange range = os_piece_range(piece, keys->n, FOLLOWER_PIECE);
    for (i32 k = range.begin; k < range.end; k++) {
        const Str name = str_of(keys->rows[k].current_name);
        const i64 ext = name_extension_start(name);
        i32 dots = 0;
        for (i64 p = 1; p < name.len - 1; p++) dots += name.data[p] == '.';
        if (dots >= 2) keys->two_dots[piece] = 1;
        keys->can_lead[k] = ext < name.len;
        if (ext >= name.len) continue;
        keys->hashes[2 * k] = bytes_hash(name.data, name.len, false);
        keys->hashes[2 * k + 1] = bytes_hash(name.data, ext, false);
    }
}

static void mark_followers(void* context, i32 piece) {
    const Followers* job = (const Followers*)context;
    const FileEntry* rows = job->rows;
    u8* follows = job->follows;
    const PieceRange range = os_piece_range(piece, job->n, FOLLOWER_PIECE);
    for (i32 k = range.begin; k < range.end; k++) {
        const Str name = str_of(rows[k].current_name);
        const Str folder = entry_directory(rows[k]);
        auto leads = [&](i32 j) {
            if (j == k || follows[k]) return false;
            const Str other = str_of(rows[j].current_name);
            const Str other_folder = entry_directory(rows[j]);
            if (!same_bytes(other_folder.data, other_folder.len, folder.data, folder.len) ||
                companion_prefix(other, name) < 0)
                return false;
            const bool mutual = companion_prefix(name, other) >= 0;
            const i64 shorter = other.len < name.len ? other.len : name.len;
            const int order = memcmp(other.data, name.data, (size_t)shorter);
            if (!mutual || order < 0 || (order == 0 && other.len < name.len)) follows[k] = 1;
            return false;
        };
        for (i64 p = 1; p < name.len - 1 && !follows[k]; p++) {
            if (name.data[p] != '.') continue;
            const u32 h = bytes_hash(name.data, p, false);
            row_index_find(job->names, h, leads);
            row_index_find(job->stems, h, leads);
        }
    }
}

// The rows of each folder: folder k's are rows[start[k]] to rows[start[k + 1] - 1].
struct FolderRows {
    const i32* start;
    const i32* rows;
};

// Folders are listed side by side on the worker threads: each task touches
// only its folder's rows and tables of its own.
static void find_in_one_folder(void* context, i32 k) {
    const FolderRows* job = (const FolderRows*)context;
    const i32* rows = job->rows + job->start[k];
    RowIndex names = {0, 0, nullptr}, stems = {0, 0, nullptr};
    find_in_folder(entry_directory(entry_list.items[rows[0]]), rows, job->start[k + 1] - job->start[k], &names, &stems);
    row_index_free(&names);
    row_index_free(&stems);
}

// Rows [first, count) that are companions of another of them in their
// folder stop being rows, so that the folder's listing makes them
// companions: selecting every file of a folder and dropping them brings the
// sidecars under their photos, as dropping the folder does. Of two that
// would follow each other (IMG_0001.CR2 and IMG_0001.JPG), the first by name
// leads. A file dropped apart from its row stays a row of its own.
static void drop_new_followers(i32 first) {
    const i32 n = entry_list.count - first;
    if (n < 2) return;
    RowIndex names = {0, 0, nullptr}, stems = {0, 0, nullptr};
    u8* follows = (u8*)os_alloc_zeroed((u32)n);
    const i32 pieces = os_piece_count(n, FOLLOWER_PIECE);
    FollowerKeys keys = {entry_list.items + first, n, (u32*)os_alloc((u32)((i64)n * 8)), (u8*)os_alloc((u32)n),
                         (u8*)os_alloc_zeroed((u32)pieces)};
    const bool hashed = keys.hashes && keys.can_lead && keys.two_dots;
    if (hashed) os_parallel_run(pieces, hash_followers, &keys);
    // A name extends another's whole name only when it has two dots: without
    // such a name among them, the table of whole names is not needed.
    bool whole_names = false;
    for (i32 i = 0; hashed && i < pieces; i++) whole_names = whole_names || keys.two_dots[i];
    const bool ready = follows && hashed && (!whole_names || row_index_reset(&names, n)) && row_index_reset(&stems, n);
    const FileEntry* rows = entry_list.items + first;
    for (i32 k = 0; ready && k < n; k++) {
        if (!keys.can_lead[k]) continue;
        if (whole_names) row_index_add(&names, keys.hashes[2 * k], k);
        row_index_add(&stems, keys.hashes[2 * k + 1], k);
    }
    if (keys.hashes) os_free(keys.hashes);
    if (keys.can_lead) os_free(keys.can_lead);
    if (keys.two_dots) os_free(keys.two_dots);
    if (!ready) {
        if (follows) os_free(follows);
        row_index_free(&names);
        row_index_free(&stems);
        return;
    }
    // Each row is looked up in the tables on its own (a million lookups wait
    // on memory): in pieces on the worker threads, each writing its rows' marks.
    Followers job = {rows, n, &names, &stems, follows};
    os_parallel_run(os_piece_count(n, FOLLOWER_PIECE), mark_followers, &job);
    row_index_free(&names);
    row_index_free(&stems);
    // One pass keeps the leaders in their order.
    i32 kept = first;
    for (i32 k = 0; k < n; k++) {
        FileEntry* e = &entry_list.items[first + k];
        if (follows[k]) entry_free(e);
        else entry_list.items[kept++] = *e;
    }
    entry_list.count = kept;
    os_free(follows);
}

void find_companions(i32 first) {
    if (!companions_enabled || first >= entry_list.count) return;
    drop_new_followers(first);
    const i32 n = entry_list.count;
    // The folders of the new rows, each once, numbered in the order met.
    RowIndex folders = {0, 0, nullptr};
    i32* folder_of = (i32*)os_alloc((u32)((i64)n * (i64)sizeof(i32)));
    i32* folder_row = (i32*)os_alloc((u32)((i64)n * (i64)sizeof(i32)));  // a row of each folder, by number
    if (!folder_of || !folder_row || !row_index_reset(&folders, n - first)) {
        if (folder_of) os_free(folder_of);
        if (folder_row) os_free(folder_row);
        row_index_free(&folders);
        return;
    }
    i32 count = 0;
    auto folder_number = [&](i32 i, bool add) {
        const Str d = entry_directory(entry_list.items[i]);
        const u32 h = bytes_hash(d.data, d.len, false);
        i32 found = -1;
        row_index_find(&folders, h, [&](i32 k) {
            const Str o = entry_directory(entry_list.items[folder_row[k]]);
            if (same_bytes(o.data, o.len, d.data, d.len)) found = k;
            return found >= 0;
        });
        if (found < 0 && add && row_index_add(&folders, h, count)) {
            folder_row[count] = i;
            found = count++;
        }
        return found;
    };
    for (i32 i = first; i < n; i++) folder_of[i] = folder_number(i, true);
    for (i32 i = 0; i < first; i++) folder_of[i] = folder_number(i, false);
    // The rows of each folder together: counts, then places.
    i32* start = (i32*)os_alloc_zeroed((u32)((i64)(count + 1) * (i64)sizeof(i32)));
    i32* rows = (i32*)os_alloc((u32)((i64)n * (i64)sizeof(i32)));
    if (start && rows) {
        for (i32 i = 0; i < n; i++)
            if (folder_of[i] >= 0) start[folder_of[i] + 1]++;
        for (i32 k = 0; k < count; k++) start[k + 1] += start[k];
        i32* fill = folder_row;  // reused: the next free place of each folder
        for (i32 k = 0; k < count; k++) fill[k] = start[k];
        for (i32 i = 0; i < n; i++)
            if (folder_of[i] >= 0) rows[fill[folder_of[i]]++] = i;
        FolderRows job = {start, rows};
        os_parallel_run(count, find_in_one_folder, &job);
    }
    if (start) os_free(start);
    if (rows) os_free(rows);
    os_free(folder_of);
    os_free(folder_row);
    row_index_free(&folders);
}

bool companions_moving() {
    for (i32 i = 0; i < entry_list.count; i++)
        if (entry_companion_count(entry_list.items[i]) > 0 && entry_changed(&entry_list.items[i])) return true;
    return false;
}

static RowIndex movers;  // renamed rows with companions, by each companion's identity

bool companion_movers_index() {
    i32 count = 0;
    for (i32 i = 0; i < entry_list.count; i++)
        if (entry_changed(&entry_list.items[i])) count += entry_companion_count(entry_list.items[i]);
    if (!row_index_reset(&movers, count)) return false;
    for (i32 i = 0; i < entry_list.count && count > 0; i++) {
        const FileEntry& row = entry_list.items[i];
        if (!entry_changed(&row)) continue;
        for (i32 k = 0; k < entry_companion_count(row); k++)
            if (os_file_id_known(row.companions->items[k].file))
                row_index_add(&movers, row_hash_identity(row.companions->items[k].file), i);
    }
    return true;
}

bool companion_moves_away(Str directory, OsFileId id) {
    if (!os_file_id_known(id) || movers.count == 0) return false;
    return row_index_find(&movers, row_hash_identity(id), [&](i32 i) {
               const FileEntry& row = entry_list.items[i];
               const Str d = entry_directory(row);
               if (!same_bytes(d.data, d.len, directory.data, directory.len)) return false;
               for (i32 k = 0; k < entry_companion_count(row); k++) {
                   const Companion& c = row.companions->items[k];
                   if (!os_file_id_equal(c.file, id)) continue;
                   char name[OS_PATH_CAPACITY];
                   const i32 len = companion_new_name_into(&row, &c, name, (i32)sizeof name);
                   return len >= 0 && !same_bytes(name, len, c.name.data, c.name.len);
               }
               return false;
           }) >= 0;
}

void clear_companions() {
    for (i32 i = 0; i < entry_list.count; i++) entry_free_companions(&entry_list.items[i]);
}

// ---------------------------------------------------------------------------
// The check

// One name that is, or will be, in a folder after Apply: a row's new name, a
// moving companion's new name, a staying companion's name.
struct TakenName {
    i32 row;
    i32 companion;  // -1: the row's own new name
    StrBuf name;
};

struct TakenNames {
    i32 count;
    i32 capacity;
    TakenName* items;
};

static bool names_equal(const StrBuf& a, const StrBuf& b, bool fold) {
    if (a.len != b.len) return false;
    if (!fold) return a.len == 0 || memcmp(a.data, b.data, (size_t)a.len) == 0;
    for (i64 i = 0; i < a.len; i++)
        if (fold_byte(a.data[i]) != fold_byte(b.data[i])) return false;
    return true;
}

static u32 taken_hash(const FileEntry& row, const StrBuf& name) {
    const Str d = entry_directory(row);
    u64 h = row_hash_bytes(row_hash_begin(), d.data, d.len, false);
    return row_hash_end(row_hash_bytes(h, name.data, name.len, true));  // folded: equal names meet either way
}

bool companions_seen() { return companions_found != 0; }

bool check_companion_names() {
    any_companion_clash = 0;
    if (!companions_found) return false;
    bool moving_rows = false;
    for (i32 i = 0; i < entry_list.count; i++) {
        FileEntry& row = entry_list.items[i];
        row.flags &= ~(u32)ENTRY_COMPANION_CLASH;
        moving_rows = moving_rows || (entry_companion_count(row) > 0 && entry_changed(&row));
    }
    // Only a companion that moves can clash: nothing to look at before one does.
    if (!moving_rows) return false;
    TakenNames taken = {0, 0, nullptr};
    RowIndex index = {0, 0, nullptr};
    i32 moving = 0;
    for (i32 i = 0; i < entry_list.count; i++) {
        const FileEntry& row = entry_list.items[i];
        TakenName own = {i, -1, strbuf_from_bytes(row.new_name.len, row.new_name.data)};
        array_push(&taken, (i32)sizeof own, &own);
        const bool renamed = entry_changed(&row);
        for (i32 k = 0; k < entry_companion_count(row); k++) {
            TakenName t = {i, k, strbuf_from_bytes(0, nullptr)};
            if (renamed) companion_new_name(&row, &row.companions->items[k], &t.name);
            else strbuf_append(&t.name, row.companions->items[k].name.len, row.companions->items[k].name.data);
            array_push(&taken, (i32)sizeof t, &t);
            if (renamed) moving++;
        }
    }
    bool ok = moving > 0 && row_index_reset(&index, taken.count);
    // The files this Apply moves away from their names: renamed rows and their companions.
    RowIndex movers = {0, 0, nullptr};
    OsFileId* mover_ids = ok ? (OsFileId*)os_alloc((u32)((i64)taken.count * (i64)sizeof(OsFileId))) : nullptr;
    i32 mover_count = 0;
    ok = ok && mover_ids && row_index_reset(&movers, taken.count);
    for (i32 t = 0; ok && t < taken.count; t++) {
        const FileEntry& r = entry_list.items[taken.items[t].row];
        if (!entry_changed(&r)) continue;
        const OsFileId id = taken.items[t].companion < 0 ? r.file : r.companions->items[taken.items[t].companion].file;
        if (!os_file_id_known(id)) continue;
        mover_ids[mover_count] = id;
        ok = row_index_add(&movers, row_hash_identity(id), mover_count++);
    }
    for (i32 t = 0; ok && t < taken.count; t++)
        ok = row_index_add(&index, taken_hash(entry_list.items[taken.items[t].row], taken.items[t].name), t);
    char path[OS_PATH_CAPACITY];
    for (i32 t = 0; ok && t < taken.count; t++) {
        const TakenName& c = taken.items[t];
        FileEntry& row = entry_list.items[c.row];
        if (c.companion < 0 || !entry_changed(&row)) continue;
        const bool fold = entry_folder(row).case_sensitive == 0;
        const Companion& own = row.companions->items[c.companion];
        bool clash = false;
        // Another name of the folder after Apply.
        row_index_find(&index, taken_hash(row, c.name), [&](i32 o) {
            const TakenName& other = taken.items[o];
            const Str a = entry_directory(entry_list.items[other.row]), b = entry_directory(row);
            if (o == t || !same_bytes(a.data, a.len, b.data, b.len)) return false;
            clash = clash || names_equal(other.name, c.name, fold);
            return false;
        });
        // Something on disk under it that this Apply leaves there: a file
        // that is neither a renamed row's nor a moving companion's.
        if (!clash && path_join(path, entry_directory(row), str_of(c.name)) > 0) {
            OsFileId there = {0, 0, 0, 0};
            const i32 len = (i32)strlen(path);
            if (os_path_identity(Str{len, path}, &there) != OS_PATH_MISSING) {
                bool moves_away = os_file_id_known(there) && os_file_id_equal(there, own.file);
                if (!moves_away && os_file_id_known(there) && movers.capacity > 0)
                    moves_away = row_index_find(&movers, row_hash_identity(there),
                                                [&](i32 m) { return os_file_id_equal(mover_ids[m], there); }) >= 0;
                clash = !moves_away;
            }
        }
        if (clash) {
            row.flags |= ENTRY_COMPANION_CLASH;
            any_companion_clash = 1;
        }
    }
    // Without the memory for the check, no renamed row's companions are taken as free.
    for (i32 i = 0; !ok && moving > 0 && i < entry_list.count; i++) {
        FileEntry& r = entry_list.items[i];
        if (entry_companion_count(r) > 0 && entry_changed(&r)) {
            r.flags |= ENTRY_COMPANION_CLASH;
            any_companion_clash = 1;
        }
    }
    for (i32 t = 0; t < taken.count; t++) strbuf_free(&taken.items[t].name);
    if (taken.items) os_free(taken.items);
    row_index_free(&index);
    row_index_free(&movers);
    if (mover_ids) os_free(mover_ids);
    return any_companion_clash != 0;
}

// ---------------------------------------------------------------------------
// Companions in Apply

void companion_moves_free() {
    for (i32 k = 0; k < companion_moves.count; k++) {
        strbuf_free(&companion_moves.items[k].before);
        strbuf_free(&companion_moves.items[k].new_name);
    }
    if (companion_moves.items) os_free(companion_moves.items);
    companion_moves = CompanionMoves{0, 0, nullptr};
}

bool companion_moves_plan() {
    companion_moves_free();
    for (i32 i = 0; i < entry_list.count; i++) {
        const FileEntry& row = entry_list.items[i];
        if (entry_companion_count(row) == 0 || !entry_changed(&row)) continue;
        for (i32 j = 0; j < entry_companion_count(row); j++) {
            const StrBuf& name = row.companions->items[j].name;
            CompanionMove m = {i, j, strbuf_from_bytes(name.len, name.data), strbuf_from_bytes(0, nullptr)};
            companion_new_name(&row, &row.companions->items[j], &m.new_name);
            const bool whole = m.before.data && m.new_name.data && m.before.len == name.len;
            const bool same = whole && same_bytes(m.new_name.data, m.new_name.len, name.data, name.len);
            const i32 before = companion_moves.count;
            if (whole && !same) array_push(&companion_moves, (i32)sizeof m, &m);
            if (companion_moves.count > before) continue;
            strbuf_free(&m.before);
            strbuf_free(&m.new_name);
            if (!same) {  // no memory: no companion is left out of a plan unsaid
                companion_moves_free();
                return false;
            }
        }
    }
    return true;
}

// Companion c of row `row` as a row of its own, after the row; move is its
// move of this Apply or null. False when the list cannot grow.
static bool companion_to_row(i32 row, const Companion& c, const CompanionMove* move, u8 reason) {
    if (!entry_list_add(entry_directory(entry_list.items[row]), str_of(c.name))) return false;
    const FileEntry& leader = entry_list.items[row];
    FileEntry& e = entry_list.items[entry_list.count - 1];
    e.file = c.file;
    e.folder = leader.folder;  // the same path, and its rules
    if (move) {
        strbuf_clear(&e.original_name);
        strbuf_append(&e.original_name, move->before.len, move->before.data);
        strbuf_clear(&e.new_name);
        strbuf_append(&e.new_name, move->new_name.len, move->new_name.data);
    }
    if (reason) e.flags |= ENTRY_MOVE_FAILED | ((u32)reason << ENTRY_FAILURE_SHIFT);
    return true;
}

i32 companions_settle(const u8* reason) {
    const i32 n = entry_list.count;
    i32 made = 0;
    i32 k = 0;  // the moves are in the order of the rows and their companions
    for (i32 i = 0; i < n; i++) {
        i32 kept = 0;
        for (i32 j = 0; j < entry_companion_count(entry_list.items[i]); j++) {
            const CompanionMove* move = k < companion_moves.count && companion_moves.items[k].row == i &&
                                                companion_moves.items[k].companion == j
                                            ? &companion_moves.items[k++]
                                            : nullptr;
            const Companion c = entry_list.items[i].companions->items[j];
            const bool follows = companion_prefix(str_of(entry_list.items[i].current_name), str_of(c.name)) >= 0;
            // Without room for a row, it stays listed under its row, under its name now.
            if (!follows && companion_to_row(i, c, move, move ? reason[move - companion_moves.items] : 0)) {
                Companion gone = c;
                strbuf_free(&gone.name);
                made++;
                continue;
            }
            entry_list.items[i].companions->items[kept++] = c;
        }
        if (!entry_list.items[i].companions) continue;
        entry_list.items[i].companions->count = kept;
        if (kept == 0) entry_free_companions(&entry_list.items[i]);  // every one became a row
    }
    companion_moves_free();
    return made;
}
