// entries.h - the operations on strings and arrays that allocate, selections,
// and the file list.
//
// One FileEntry per dropped file, kept in the global entry_list in display
// order (row i of the name editor is entry i). Memory comes from os_alloc.
// The window's thread owns the list; passes over many rows hand pieces of it
// to worker tasks (os_parallel_run), each touching only its own rows, while
// that thread waits.
#pragma once

#include "os/os.h"

enum : u32 {
    ENTRY_DUPLICATE_NAME = 0x01,
    ENTRY_FILE_EXISTS = 0x02,
    ENTRY_MOVE_FAILED = 0x04,      // the last Apply could not give it its new name
    ENTRY_LOOKALIKE_NAME = 0x10,   // reads as another row's new name (rename/validate.h)
    ENTRY_HIDDEN = 0x20,           // the filter hides it (rename/filter.h): out of every edit
    ENTRY_COMPANION_CLASH = 0x40,  // a companion's new name is taken (rename/companions.h)
    // Bits 8..15: why the move failed (an OS_MOVE_ or APPLY_ code), see entry_failure.
    ENTRY_FAILURE_SHIFT = 8,
    ENTRY_FAILURE_MASK = 0xFF00,
    ENTRY_BAD_NAME = 0x08,  // the new name breaks its folder's rules (name_rules.h)
    // Bits 16..23: which rule (a NAME_RULE_ code), see entry_name_rule.
    ENTRY_NAME_RULE_SHIFT = 16,
    ENTRY_NAME_RULE_MASK = 0xFF0000,
};

// A file that follows a row (rename/companions.h).
struct Companion {
    StrBuf name;    // its name in the row's folder
    OsFileId file;  // the file, as when it was found
};

struct CompanionList {
    i32 count;
    i32 capacity;
    Companion* items;
};

// A folder rows are in, with what is known of it. Rows name their folder by
// its number in folder_table; entries are never removed (a row kept by the
// history may name one long after the list let go of it), so a number stays
// valid for the whole run. One entry per path and rules: rows of one folder
// made without a look at the disk keep rules 0 beside rows that had a look.
struct Folder {
    StrBuf path;  // up to and including the last '/'; may be empty; owned
    // 1 when the folder tells names apart by letter case, so "a" and "A" are
    // two names there. 0 (also for rows made without a look at the disk):
    // names are compared case-folded, which is the safe side.
    u8 case_sensitive;
    // 1 when the folder keeps Windows' rules for names (OS_NAMES_WINDOWS).
    u8 windows_names;
    // How the folder folds names when case_sensitive is 0: UNICODE_MATCH_UPPER
    // or UNICODE_MATCH_FOLD (base/unicode.h). 0, not known: names equal by
    // either rule clash.
    u8 fold_rule;
};

struct FolderTable {
    i32 count;
    i32 capacity;
    Folder* items;  // items[0] is the empty path with rules 0: a zeroed row's folder
};

extern FolderTable folder_table;

struct FileEntry {
    i32 id;         // entry_counter at creation; first entry is 1
    u32 flags;      // ENTRY_ bits above
    OsFileId file;  // the file this row renames; all zero until known
    u32 folder;     // its folder: an index into folder_table
    // The selections of a row the filter hides stay in the list's block,
    // their count here and the list's count 0 until it is shown again
    // (rename/filter.cpp). 0 otherwise.
    i32 parked_count;
    // The names start out borrowed (STRBUF_BORROWED): the current and new
    // names sharing the original's bytes.
    StrBuf original_name;
    StrBuf current_name;  // the name on disk as far as we know
    StrBuf new_name;      // the name the user wants
    SelectionList selections;
    // In the order of their names; null for most rows, which have none (a
    // list in a block of its own costs only the rows that have one).
    CompanionList* companions;
};

inline i32 entry_companion_count(const FileEntry& e) { return e.companions ? e.companions->count : 0; }
inline const Folder& entry_folder(const FileEntry& e) { return folder_table.items[e.folder]; }
// The row's folder, up to and including the last '/'; may be empty.
inline Str entry_directory(const FileEntry& e) { return str_of(folder_table.items[e.folder].path); }

struct EntryList {
    i32 count;
    i32 capacity;
    FileEntry* items;
};

extern EntryList entry_list;
extern i32 entry_counter;

// A string whose bytes belong to a shared block (a row's folder and names as
// they were added): readable as any other, never written through. Every
// strbuf_ function below that writes gives it a block of its own first; code
// that writes into data itself calls strbuf_unshare before.
enum : i64 { STRBUF_BORROWED = -1 };

StrBuf strbuf_from_bytes(i64 n, const void* bytes);
void strbuf_append(StrBuf* s, i64 n, const void* bytes);
void strbuf_clear(StrBuf* s);  // len 0, first byte 0; an owned block stays
void strbuf_free(StrBuf* s);   // a borrowed string only lets go of its block
// Gives a borrowed string a block of its own with the same bytes; true when
// it has one (it did already, or it got one), false without memory.
// With `more`, its block has room for that many bytes beyond its length.
bool strbuf_unshare(StrBuf* s, i64 more = 0);
// Makes `to` hold the bytes of `from`: borrowed from the same block when
// `from` is borrowed (nothing copied), else a copy. What `to` held goes.
void strbuf_share(StrBuf* to, const StrBuf& from);

// list points at any array with the ArrayHeader layout.
void array_push(void* list, i32 element_size, const void* element);
void array_remove_range(void* list, i32 element_size, i32 start, i32 n);

// Every grow and free of a selection list goes through these: a row's first
// selection takes the row's slot (capacity 1: 8 bytes in a large block, found
// by the row's id, where a heap block of its own would cost 32), more than one
// live in a heap block of their own (capacity 2 and more). Only the row with
// that id ever uses a slot, so rows edited on the worker threads need no lock.
// Lists that are no row's (id 0 and below) never take one.
void entry_add_selection(FileEntry* entry, Selection s);
// Appends to any list: one in a slot moves to a heap block.
void selection_list_push(SelectionList* list, Selection s);
// Lets go of the list's block (a slot stays its row's) and empties it.
void selection_list_free(SelectionList* list);
// A slot is no heap block: these would free or grow one by mistake.
void array_push(SelectionList* list, i32 element_size, const void* element) = delete;
i32 os_free(Selection* block) = delete;
void* os_realloc(Selection* block, u32 size) = delete;

// Sorts the selections by position and merges those that overlap or touch
// (closed intervals: a caret at a range's edge joins it).
void selections_normalize(FileEntry* entry);

// Creates the global list with room for 128 entries (capacity 0 on failure).
void entry_list_init();
// Appends a row for the file directory + name: the next id, all three names
// equal to name, no selections (nor room for them: most rows of a long list
// never get one). False when the list cannot grow.
bool entry_list_add(Str directory, Str name);
// The folder table's entry for this path and these rules, added when new;
// -1 without memory.
i32 folder_find(Str path, u8 case_sensitive, u8 windows_names, u8 fold_rule);
// Gives the row its folder's rules: the entry of the same path with them.
// False without memory (the row keeps its folder).
bool entry_set_folder_rules(FileEntry* e, u8 case_sensitive, u8 windows_names, u8 fold_rule);
inline bool entry_hidden(const FileEntry& e) { return (e.flags & ENTRY_HIDDEN) != 0; }
inline u8 entry_failure(const FileEntry& e) { return (u8)((e.flags & ENTRY_FAILURE_MASK) >> ENTRY_FAILURE_SHIFT); }
inline u8 entry_name_rule(const FileEntry& e) {
    return (u8)((e.flags & ENTRY_NAME_RULE_MASK) >> ENTRY_NAME_RULE_SHIFT);
}

// Appends a companion to the row's list (made at its first); false without memory.
bool entry_add_companion(FileEntry* entry, const Companion& c);
// Frees the companions a row has and its list.
void entry_free_companions(FileEntry* entry);
// Frees the blocks an entry owns (not the record itself).
void entry_free(FileEntry* entry);
// Removes rows [start, start + n): frees what they own, keeps the others' order.
void entry_list_remove_rows(i32 start, i32 n);

// paths: UTF-8 paths, each ended by a 0 byte, the list ended by an empty string.
// Returns how many paths were skipped because they name no regular file; with
// not_files given, those paths are appended to it.
i64 add_dropped_files(const char* paths, OsPathList* not_files = nullptr);

// The most files one drop takes from folders: a walk stops there.
enum { DROP_FOLDER_FILE_LIMIT = 1000000 };

struct DropResult {
    i64 skipped;   // paths that bring no file: neither a regular file nor a folder with one
    i64 folders;   // folders dropped whose files were taken
    i64 left_out;  // names in them left out: too long a path, a folder below that cannot be read
    u8 stopped;    // OS_WALK_LIMIT, OS_WALK_NO_MEMORY or OS_WALK_STOPPED when a walk stopped before its end
};
// Of the paths the last drop skipped, those longer than any path buffer.
extern i64 drop_too_long;

// A drop of files and folders: the files become rows, and each folder brings
// its regular files (with recursive set, those of its whole tree, never
// through a link to a folder), at most DROP_FOLDER_FILE_LIMIT of them. A walk
// that stops early posts a message saying so. The rows are not sorted.
DropResult add_dropped_paths(const char* paths, u8 recursive);

// The look at dropped paths: whether each names a regular file, and its
// identity. It touches no row, so it may run on another thread (the window
// painting the rows meanwhile); the rows are made from its answers after it.
struct DropLook {
    const char** paths;  // every path, in order
    u8* exists;          // for each: it names a regular file
    OsFileId* ids;       // for each that does: its identity
    i64 count;
    i64 looked;  // the first `looked` paths were looked at: all, unless the look was stopped
};

// The same drop in three parts, so that the look at its paths and the walk
// of its folders can run on another thread: drop_begin keeps a copy of the
// paths; drop_walk looks at them, walks the folders among them and looks at
// the files found, touching no row (the window may paint the rows meanwhile,
// not edit them), `watch` (may be null) following and stopping it; drop_end
// makes the rows of the files looked at (after a stop, of those looked at so
// far) and their companions, and says why the drop stopped.
enum : u8 {
    DROP_LOOKING = 0,  // at the paths: walk.total of them, watch.found looked at
    DROP_WALKING = 1,  // the folders: watch.found files found so far
};
struct DropWalk {
    DropResult result;
    i32 first;  // the drop's first row
    u8 recursive;
    OsPathList dropped;      // the dropped paths
    DropLook dropped_look;   // ... looked at
    OsPathList not_files;    // the dropped paths that are no files: folders to walk
    OsPathList walked;       // the files found in them
    DropLook walked_look;    // ... looked at
    const char* stopped_in;  // the folder (in not_files) whose walk stopped early
    i64 phase;               // DROP_ (os_atomic_)
    i64 total;               // paths the look at work has (os_atomic_)
};
bool drop_begin(DropWalk* walk, const char* paths, u8 recursive);
// Every folder a drop walks is listed through this (os_list_folder_files);
// tests put a lister of their own here.
typedef u8 (*DropLister)(Str folder, u8 recursive, i64 limit, OsPathList* list, i64* left_out, OsWalkWatch* watch);
extern DropLister drop_lister;
// The look at a drop's paths goes through this in steps of many paths, after
// each of which it may stop (tests slow or hold it here).
typedef void (*DropLookStep)(i64 looked);
extern DropLookStep drop_look_step;
void drop_walk(DropWalk* walk, OsWalkWatch* watch);
DropResult drop_end(DropWalk* walk);
