// os.h - the one platform header the rest of Tarnwick includes.
//
// Everything the program needs from the system goes through the os_ operations
// declared here. Each group says who provides it:
//   - "per backend": written once per window system (headless, X11, Win32);
//   - "services": written once per operating system (POSIX, Win32).
// Which implementation a program gets is chosen by the CMake target it links,
// never by #ifdef in application code.
//
// Text crossing this boundary is UTF-8 with '/' as the directory separator.
// Failures are return values: null records, (0, null) byte results, or small
// non-zero codes. Nothing here shows a message.
#pragma once

#include "base/types.h"

// Buffers that hold a full path for the system: at most OS_PATH_CAPACITY - 1
// bytes of path and a terminating 0. A path that does not fit is never cut and
// handed to a file operation; the caller leaves that file alone.
enum { OS_PATH_CAPACITY = 4096 };

// ---------------------------------------------------------------------------
// Memory (services). Sizes are unsigned 32-bit.

void* os_alloc(u32 size);                 // contents undefined; null on failure
void* os_alloc_zeroed(u32 size);          // zero-filled; null on failure
void* os_realloc(void* block, u32 size);  // null block gives null
i32 os_free(void* block);                 // nonzero on success
// A large table that lives through one operation (a long list's sort): pages
// straight from the system, zero-filled, and given back to it by
// os_free_pages at once (a block of the heap may stay with the process after
// it is freed), in large pages where the system has them. Null on failure;
// os_free_pages takes the size it was given.
void* os_alloc_pages(u64 size);
void os_free_pages(void* block, u64 size);
// Gives the system back what the heap holds free, after work that freed much
// of it at its end (a drop's lists and tables); nothing else changes.
void os_release_free_memory();

// Counters shared between threads: every read sees the last write of any
// thread, and what was written before that write. Written once, here, over
// the compiler's atomic builtins (gcc and clang on every system we build on).
inline i64 os_atomic_load(const i64* p) { return __atomic_load_n(p, __ATOMIC_ACQUIRE); }
inline void os_atomic_store(i64* p, i64 value) { __atomic_store_n(p, value, __ATOMIC_RELEASE); }
inline i64 os_atomic_add(i64* p, i64 amount) { return __atomic_add_fetch(p, amount, __ATOMIC_ACQ_REL); }

// ---------------------------------------------------------------------------
// Files (services).

struct OsFileData {
    i64 size;
    u8* data;  // size + 1 bytes or more, zero after the file's bytes; null when unread
};

// 1 when the path names an existing regular file that can be opened for
// reading; 0 for missing paths, folders, FIFOs, sockets and devices. Never blocks.
i32 os_file_exists(Str path);
OsFileData os_read_entire_file(Str path);
void os_free_file_data(OsFileData* file);
// Writes from offset 0 without truncating; creates the file when missing.
// 0 success, 1 cannot open or create, 2 write failed.
i32 os_write_entire_file(Str path, i32 size, const void* bytes);
// Moves a file; never replaces an existing target. 0 success, otherwise one
// of the OS_MOVE_ codes below saying why it did not move.
i32 os_move_file(Str from, Str to);

enum : u8 {
    OS_MOVE_OK = 0,
    OS_MOVE_FAILED = 1,          // any other reason
    OS_MOVE_TARGET_TAKEN = 2,    // something already has the new name
    OS_MOVE_SOURCE_MISSING = 3,  // nothing at the old name
    OS_MOVE_DENIED = 4,          // no permission in the folder
    OS_MOVE_READ_ONLY = 5,       // the file system is read-only
    OS_MOVE_NO_SPACE = 6,        // the file system is full
    OS_MOVE_BAD_NAME = 7,        // the new name is refused (too long, a missing folder, bad bytes)
    OS_MOVE_BUSY = 8,            // the file or folder is in use
    OS_MOVE_STRAY_LINK = 9,      // not moved, and a second link to the file, at the
                                 // new name, could not be removed
    OS_MOVE_UNSUPPORTED = 10,    // the file system cannot do it at all (a move: not without
                                 // the risk of replacing a file)
    OS_MOVE_OTHER_FILE = 11,     // something else than the file asked for has the old name
};

// What is at a path, the final link not followed.
enum : u8 {
    OS_PATH_MISSING = 0,
    OS_PATH_FILE = 1,
    OS_PATH_FOLDER = 2,
    OS_PATH_LINK = 3,
    OS_PATH_OTHER = 4,  // FIFO, socket, device
};

// Which file a name leads to: device and inode on POSIX, volume serial and
// file index on Windows. Two names with equal identities are one file.
// All zero: not known. Four u32 (16 bytes, no padding), as every row keeps one.
// An inode number is reused as soon as its file is deleted, so `stamp` tells a
// new file under a reused number from the old one: the birth time folded to
// 32 bits where the file system keeps it (statx), else the inode generation,
// else 0 (the number alone). On Windows the creation time, folded; NTFS's
// 64-bit file index holds a sequence number that changes on reuse as well.
struct OsFileId {
    u32 volume;     // the volume serial; on POSIX the device number folded to 32 bits
    u32 index_low;  // inode or file index, low and high halves
    u32 index_high;
    u32 stamp;  // what tells a reused index apart (above); 0 when the system gives nothing
};

inline bool os_file_id_equal(OsFileId a, OsFileId b) {
    return a.volume == b.volume && a.index_low == b.index_low && a.index_high == b.index_high && a.stamp == b.stamp;
}
inline bool os_file_id_known(OsFileId a) { return a.volume != 0 || a.index_low != 0 || a.index_high != 0; }
inline u64 os_file_id_index(OsFileId a) { return (u64)a.index_high << 32 | a.index_low; }

// The kind of thing at the path (OS_PATH_ codes) and, when id is not null and
// something is there, its identity. Never opens the file's contents, never
// blocks on a FIFO.
u8 os_path_identity(Str path, OsFileId* id);

// A folder held open for many operations on the names in it, which then skip
// the walk along the folder's path (and stay in that folder, were it moved
// meanwhile). Where it cannot be held open (or on Windows) the handle is -1
// and the names are joined to the path, which the caller keeps alive.
struct OsFolder {
    Str path;    // ends in the separator
    i64 handle;  // the system's, or -1
};
void os_open_folder(OsFolder* folder, Str path);
void os_close_folder(OsFolder* folder);
// A folder that is open for nothing (its path's length matches none).
const OsFolder OS_NO_FOLDER = {{-1, ""}, -1};
// Leaves the folder as it is when it is open for a path of the same bytes,
// else closes it and opens the one at path: names of one folder usually
// come one after another.
void os_reopen_folder(OsFolder* folder, Str path);
// os_path_identity and os_move_file for a name in the folder.
u8 os_name_identity(const OsFolder* folder, Str name, OsFileId* id);
i32 os_move_name(const OsFolder* folder, Str from, Str to);
// os_move_name pinned to the file `expected` where the system can rename an
// open file (Windows): the file is opened, checked to be `expected` and
// renamed through that one handle, so no other file can take the name
// between the look and the move; OS_MOVE_OTHER_FILE, and nothing moves, when
// anything else has the name. Where the system renames by name only (Linux),
// the name moves as os_move_name moves it: the caller looked at it before,
// and Apply looks at every new name after its moves.
i32 os_move_name_pinned(const OsFolder* folder, Str from, Str to, OsFileId expected);
// Swaps the names of two files of the folder in one step: each ends under the
// other's name, nothing is replaced and neither is ever without a name.
// 0 success, else an OS_MOVE_ code; OS_MOVE_UNSUPPORTED where the file system
// cannot (FAT, many FUSE mounts, Windows), and then nothing has changed.
i32 os_swap_names(const OsFolder* folder, Str a, Str b);
// 1 when the name in the folder leads to a regular file, itself or through
// links, and then the identity of the entry itself in *id (a link's own, as a
// move renames the link); else 0. Whether the user may read the file does not
// count on POSIX (renaming needs the folder's permission, not the file's):
// one look-up for a name that is no link, and the file is never opened. On
// Windows it answers as os_file_exists does.
i32 os_name_is_file(const OsFolder* folder, Str name, OsFileId* id);

// At most `limit` bytes from the start of a regular file (after links), with a
// zero after them. Anything else at the path (FIFO, device, folder) gives a null
// result without being opened, so it can neither block nor be read without end.
OsFileData os_read_file_head(Str path, u32 limit);

// A file's size and when it was last changed: seconds since 1970-01-01 UTC,
// and the local time's offset from UTC at that moment, in seconds.
struct OsFileInfo {
    i64 size;
    i64 modified;
    i32 utc_offset;
};
// Like os_read_file_head, but never through a link: a link, FIFO, device or
// folder at the path gives 0 without being opened. Fills *info and, when
// limit > 0 and data is not null, *data with at most `limit` bytes from the
// start (a zero after them). 1 when the file was looked at.
i32 os_read_file_start(Str path, u32 limit, OsFileInfo* info, OsFileData* data);

// The program's own files: folders where the desktop keeps them, and a writer
// that replaces such a file in one step.
enum : u8 {
    OS_FOLDER_CONFIG = 1,  // settings: $XDG_CONFIG_HOME/tarnwick/ (~/.config/tarnwick/)
    OS_FOLDER_STATE = 2,   // journals, history: $XDG_STATE_HOME/tarnwick/ (~/.local/state/tarnwick/)
};                         // Windows: both %LOCALAPPDATA%\Tarnwick\.
// Writes the folder's path, ending in '/', and a 0 into buf. Returns its length,
// or -1 when the system names no such place (no home folder, a relative
// variable counts as unset) or the path does not fit cap. With create set,
// makes the missing folders on the way (new ones open to the user only) and
// answers -1 when one cannot be made or something else is in the way.
i32 os_get_program_folder(u8 kind, u8 create, char* buf, i32 cap);
// Writes the bytes to a new temporary file beside path and renames it over path
// in one step: a reader finds the old file or the new one, never a part. Only
// for the program's own files. Refuses when something other than a regular file
// is at path (a link, folder, FIFO or device: it is not touched, nothing is
// written through it). 0 success, 1 refused or cannot create, 2 write failed.
i32 os_replace_own_file(Str path, i32 size, const void* bytes);
// How the folder's file system compares names, a UNICODE_MATCH_ code of
// base/unicode.h: 0 (exact) when it tells "a" from "A"; 1 (each UTF-16 unit
// by its simple upper case) for vfat, exFAT, NTFS, CIFS, FUSE mounts that
// ignore case and Windows volumes; 2 (decomposed and fully folded) for HFS+
// and an ext4 or f2fs folder with the casefold attribute. Non-zero means the
// folder ignores case. `sample` is the name of something in the folder; it
// is looked at only where the file system's type does not tell (FUSE mounts).
u8 os_folder_folds_case(Str folder, Str sample);
// What the names of a folder must obey, found as os_folder_folds_case finds
// its answer (which is the OS_NAMES_FOLD_CASE bits here).
enum : u8 {
    OS_NAMES_FOLD_CASE = 0x03,  // the folder's UNICODE_MATCH_ rule; any of these bits: "a" and "A" are one name
    // Windows' rules: no name that ends in a dot or a space, no device name
    // (CON, NUL, COM1, ... with any extension), none of <>:"\|?* or control
    // characters, at most OS_WINDOWS_NAME_LIMIT UTF-16 units. Every Windows
    // volume; on Linux vfat, exFAT, NTFS (ntfs3, ntfs-3g) and CIFS/SMB.
    OS_NAMES_WINDOWS = 0x04,
};
enum { OS_WINDOWS_NAME_LIMIT = 255 };
u8 os_folder_name_rules(Str folder, Str sample);
// 1 when a file keeps its identity when it is renamed in the folder (inode
// numbers; NTFS and ReFS file ids), 0 where the id goes with the name's
// place (FAT and exFAT volumes on Windows, whose file ids come from the
// directory entry): there an identity cannot tell a file after its move.
u8 os_folder_keeps_ids(Str folder);
// Overwrites `size` bytes at `offset` of an existing regular file of the
// program's own (never through a link) and waits until they are on disk.
// 0 success, 1 cannot open, 2 write or flush failed.
i32 os_write_own_file_at(Str path, i64 offset, i32 size, const void* bytes);
// Waits until the names in a folder (renames, new files) are on disk.
// 0 success, 1 failure. Windows keeps names with the files: always 0 there.
i32 os_sync_folder(Str folder);
// Makes a path absolute against the current folder, in '/' form, into buf with
// a 0. Does not follow links (the path keeps naming the same entry). Returns
// the length, or -1 when the result does not fit cap.
i32 os_absolute_path(Str path, char* buf, i32 cap);
// An advisory lock on a file of the program's own (made when missing, never
// through a link), so that two instances never write the same files at once:
// flock on POSIX, LockFileEx on Windows. Returns a handle (>= 0) to give to
// os_unlock_own_file, OS_LOCK_BUSY when another process holds the lock, or
// OS_LOCK_FAILED when the file cannot be opened. Never waits.
enum : i64 { OS_LOCK_FAILED = -1, OS_LOCK_BUSY = -2 };
i64 os_lock_own_file(Str path);
void os_unlock_own_file(i64 handle);

// The files one command-line argument stands for. A folder stands for the
// files in it (not those of its subfolders, nor hidden ones: a name starting
// with '.' on POSIX, the hidden or system mark on Windows). On Windows, where
// the shell leaves wildcards to the program, an argument with '*' or '?' in
// its last part is a pattern over the names of its folder (see
// base/name_match.h; folders and hidden files do not match); elsewhere the
// shell has expanded them already and such an argument is a name. Returns 0
// when the argument is taken as it is; 1 with *paths set to a list of paths
// (each ended by a 0 byte, the list by an empty string, os_free it; null when
// nothing matched or no memory) and *count to their number, in the order the
// file manager lists them (natural_compare).
i32 os_expand_argument(Str argument, char** paths, i32* count);

// A list of paths, each ended by a 0 byte, the whole ended by an empty
// string: the layout of a drop. The block grows with os_realloc; free it with
// os_path_list_free.
struct OsPathList {
    char* paths;  // null until the first path
    i64 size;     // bytes used, the closing empty string included
    i64 capacity;
    i64 count;
};
// Appends one path; false (the list unchanged) when memory cannot be had.
bool os_path_list_add(OsPathList* list, Str path);
void os_path_list_free(OsPathList* list);

// Every name in the folder ("." and ".." left out), each as a path of its
// own, where one listing costs less than a look-up of each of many names: on
// a file system that keeps no record of a missing name (tmpfs, ramfs: each
// look-up of one is slow and takes the folder's lock) when the folder holds
// about `most` names or fewer (as its size tells). False, with names empty,
// elsewhere, when the folder cannot be read to its end, or when memory runs
// out; always on Windows.
bool os_folder_names_if_few(const OsFolder* folder, i64 most, OsPathList* names);

enum : u8 {
    OS_WALK_DONE = 0,
    OS_WALK_NOT_FOLDER = 1,  // no folder at the path that could be listed: nothing added
    OS_WALK_LIMIT = 2,       // the list holds `limit` paths: the rest of the walk was left
    OS_WALK_NO_MEMORY = 3,   // the list could not grow: the rest of the walk was left
    OS_WALK_STOPPED = 4,     // the watch asked it to stop: the rest of the walk was left
};
// Another thread's view of a walk under way (for a progress bar): *found
// follows the count of the list every few files, the window is woken to show
// it (os_wake_window, at most 30 times a second), and a nonzero *stop ends
// the walk. Both are read and written through os_atomic_.
struct OsWalkWatch {
    i64* found;
    const i64* stop;
    u64 last_wake;  // the walk's own: when it last woke the window (os_get_ticks)
};
// Appends the paths of the regular files in a folder to list, folder by
// folder: a link among them that leads to a regular file counts (the link is
// what a row renames); folders, FIFOs, devices and sockets do not, nor
// hidden files and folders (as for os_expand_argument: a name starting with
// '.', the hidden or system mark on Windows). With recursive set, the folders below it too, without end in depth but never
// through a link to a folder (the folder path itself may be one). A name whose
// path would not fit OS_PATH_CAPACITY, and a folder below that cannot be read,
// are left out and counted in *left_out. Stops once the list holds `limit` paths.
// `watch` (may be null) lets another thread follow and stop it.
u8 os_list_folder_files(Str folder, u8 recursive, i64 limit, OsPathList* list, i64* left_out,
                        OsWalkWatch* watch = nullptr);
// For the backends' walks, before each file: publishes the count every 256
// files and says whether to stop. Written once, in path_list.cpp.
bool os_walk_watch_stops(OsWalkWatch* watch, i64 count);

// Executable location, computed once and cached; do not free the result.
Str os_get_executable_directory();  // ends in '/'
Str os_get_executable_name();       // the part after the last '/' or '\'
// Test hook: makes the two calls above answer for this path instead of the
// real executable (used by tests and the script runner before start-up).
void os_set_executable_path(Str path);

// ---------------------------------------------------------------------------
// Time, process start-up, console (services).

u64 os_get_ticks();
u64 os_ticks_to_microseconds(u64 ticks);
void os_init_process();
void os_write_stdout(i64 size, const void* bytes);
void os_print(const char* format, ...);  // bounded formatting in 512-byte chunks
void os_write_stderr(i64 size, const void* bytes);
// Reads up to cap bytes of standard input; 0 at its end, -1 on an error.
i64 os_read_stdin(void* buf, i64 cap);

// ---------------------------------------------------------------------------
// Worker threads (services).
//
// os_parallel_run calls task(context, i) once for every i in [0, count), spread
// over a few worker threads and the calling thread, and returns when every call
// has returned. The calls may run in any order and at the same time, so each
// must touch only what is its own. A call made while another is running (from
// a task, or from a second thread) runs its tasks one after another on the
// caller's thread. With no workers (one processor, or none could start) every
// task runs on the caller's thread; so it does in a child made by fork().
typedef void (*OsTask)(void* context, i32 index);
void os_parallel_run(i32 count, OsTask task, void* context);
// The threads os_parallel_run spreads work over, the caller's included (1 or more).
i32 os_worker_count();

// A thread of its own for one long task (Apply's moves, a drop's walk), so
// that the window's thread goes on pumping and painting meanwhile. The task
// is task(context, 0). Null when no thread could be started: the caller then
// runs the task itself.
struct OsThread;
OsThread* os_thread_start(OsTask task, void* context);
// Waits up to `milliseconds` (-1: as long as it takes) for the thread's task
// to return. 1 when it has: the thread is gone and its record freed, so it is
// never waited for again. 0 when it still runs.
i32 os_thread_wait(OsThread* thread, i32 milliseconds);
void os_sleep(u32 milliseconds);

// Work over `count` rows cut into pieces of `piece` rows (a piece below 1
// counts as 1): os_piece_count tasks, task `index` taking the rows [begin, end)
// that os_piece_range gives. Written once, here.
struct PieceRange {
    i32 begin;
    i32 end;
};
inline i32 os_piece_count(i32 count, i32 piece) {
    if (piece < 1) piece = 1;
    return count <= 0 ? 0 : (i32)(((i64)count + piece - 1) / piece);
}
inline PieceRange os_piece_range(i32 index, i32 count, i32 piece) {
    if (piece < 1) piece = 1;
    i64 begin = (i64)index * piece, end = begin + piece;
    if (begin > count) begin = count;
    if (end > count) end = count;
    return PieceRange{(i32)begin, (i32)end};
}

// ---------------------------------------------------------------------------
// Window, events, message pump and back buffer (per backend).

enum : u16 {
    OS_WINDOW_ALIVE = 0x0001,
    OS_WINDOW_FOCUSED = 0x0002,
    OS_WINDOW_POPUP_SMALL = 0x0008,
    OS_WINDOW_BACKBUFFER = 0x0010,
    OS_WINDOW_BORDERLESS = 0x0040,
    OS_WINDOW_HIDDEN = 0x0100,
    OS_WINDOW_TOPMOST = 0x0400,
};

struct OsWindow {
    u16 flags;
    i32 client_x, client_y;  // screen position of the client area
    i32 client_w, client_h;
    i32 window_x, window_y;  // screen position of the outer rectangle
    i32 window_w, window_h;
    void* handle;          // the backend's own window record
    void* device_context;  // backend-specific drawing context, if any
    u8 pointer_flags;      // bit 0: the pointer is inside
    i32 min_w, min_h;      // smallest client size the window manager may give (0: none)
    Bitmap backbuffer;     // valid while OS_WINDOW_BACKBUFFER is set
};

enum : u8 {
    OS_EVENT_MOUSE_MOVE = 1,
    OS_EVENT_MOUSE_ENTER = 2,
    OS_EVENT_MOUSE_LEAVE = 3,
    OS_EVENT_MOUSE_BUTTON = 4,
    OS_EVENT_MOUSE_WHEEL = 5,
    OS_EVENT_KEY = 6,
    OS_EVENT_CHAR = 7,
    // Moves and resizes the program asks for arrive inside the call that asks;
    // those the window manager or the user make (or a size it refused) later.
    OS_EVENT_WINDOW_MOVE = 8,
    OS_EVENT_WINDOW_RESIZE = 9,
    OS_EVENT_FOCUS = 11,
    OS_EVENT_DROP_FILES = 12,
    OS_EVENT_WINDOW_CLOSE = 13,
    // The window manager changed the window's mode itself (its keys, a
    // panel's menu; on Windows Win+arrows, Aero Snap, the task bar's menu);
    // the new geometry follows as move and resize events.
    OS_EVENT_WINDOW_STATE = 14,
};

enum : u16 {
    OS_BUTTON_LEFT = 260,
    OS_BUTTON_MIDDLE = 261,
    OS_BUTTON_RIGHT = 262,
};

// Virtual-key codes the program reads (Windows numbering on every backend).
enum : u16 {
    OS_KEY_BACKSPACE = 8,
    OS_KEY_TAB = 9,
    OS_KEY_ENTER = 13,
    OS_KEY_SHIFT = 16,
    OS_KEY_CONTROL = 17,
    OS_KEY_ALT = 18,
    OS_KEY_ESCAPE = 27,
    OS_KEY_PAGE_UP = 33,
    OS_KEY_PAGE_DOWN = 34,
    OS_KEY_END = 35,
    OS_KEY_HOME = 36,
    OS_KEY_LEFT = 37,
    OS_KEY_UP = 38,
    OS_KEY_RIGHT = 39,
    OS_KEY_DOWN = 40,
    OS_KEY_INSERT = 45,
    OS_KEY_DELETE = 46,
    OS_KEY_0 = 48,    // '0'..'9' are 48..57
    OS_KEY_A = 65,    // 'A'..'Z' are 65..90
    OS_KEY_F1 = 112,  // F1..F12 are 112..123
    OS_KEY_F7 = 118,
    OS_KEY_F8 = 119,
    OS_KEY_F9 = 120,
    OS_KEY_F11 = 122,
    OS_KEY_F12 = 123,
};

// One event record, reused for every event; valid only during the callback.
struct OsEvent {
    u8 type;
    OsWindow* window;
    union {
        struct {
            i32 x, y;
        } mouse;  // MOVE, ENTER, LEAVE: screen position
        struct {
            u16 button;
            i32 x, y;
            u8 state;
        } button;  // state 0 up, 1 down, 2 double click
        struct {
            i32 x, y, notches;
            u8 horizontal;
        } wheel;  // notches: delta / 120, toward zero;
                  // horizontal: positive is to the right
        struct {
            u16 key;
            u8 state;
        } key;  // state 0 up, 1 down, 3 auto-repeat
        struct {
            u32 code;
        } character;  // one UTF-16 unit or one code point
        struct {
            u32 x, y;
        } move;  // new client origin (16-bit values, signed)
        struct {
            u32 width, height;
        } resize;  // new client size (16-bit values)
        struct {
            u8 gained;
        } focus;
        struct {
            u8 state;
        } window_state;  // OS_WINDOW_STATE_*
        struct {
            i32 x, y;
            char* paths;
            i32 count;
            u8 shift;  // Shift was held at the drop, as the system saw it (the
                       // drag's keys go to its source, not to this window)
        } drop;        // client position; 0-separated list ended by ""
    };
};

typedef void (*OsEventCallback)(OsEvent* event);

// Scale (per backend). The program draws and lays out at 1x, in logical
// pixels; the backend shows each logical pixel as an N x N block of screen
// pixels (crisp, no smoothing) and gives every position and size it reports
// (pointer, window, client, monitors, work areas, drops) in logical pixels,
// and takes them so. N is a whole factor chosen from the screen's DPI: 1 up to
// 143 DPI, 2 from 144, 3 from 240 (Windows: the window's monitor, followed on
// WM_DPICHANGED; X11: GDK_SCALE, else Xft.dpi of the X resources; headless:
// 1). A factor the program forces (--scale N) holds instead.
inline i32 os_scale_for_dpi(i32 dpi) { return dpi >= 240 ? 3 : dpi >= 144 ? 2 : 1; }
enum { OS_SCALE_MAX = 4 };
// Forces the factor (1..OS_SCALE_MAX; 0 gives the choice back to the DPI).
// Call before os_window_create.
void os_set_scale(i32 factor);
i32 os_get_scale();  // the factor in use now

// width, height: wanted client size. Null when the window cannot be created.
OsWindow* os_window_create(i32 width, i32 height, Str title, u32 flags);
void os_set_event_callback(OsEventCallback callback);
void os_wait_for_message();
i32 os_pump_messages();  // handles every queued message; returns how many
// From any thread: the window's thread wakes from os_wait_for_message (now,
// or at once at its next call), with or without a message. A thread doing
// long work calls it when there is progress to show, and when it ends.
void os_wake_window();

void os_backbuffer_create(OsWindow* window);
void os_backbuffer_resize(OsWindow* window);
void os_backbuffer_free(OsWindow* window);
void os_backbuffer_present(OsWindow* window, Rect r);

// ---------------------------------------------------------------------------
// Desktop services (per backend): monitors, placement, cursor, clipboard.

enum : u8 { OS_MONITOR_PRIMARY = 0x01 };

struct OsMonitor {
    u8 flags;
    Rect work_area;    // screen minus task bars
    Rect monitor;      // top-left corner and the current mode's pixel size
    i32 refresh_rate;  // Hz; 60 when unknown
    Str device_name;   // UTF-8, owned by the list
    void* handle;
};

enum : u8 {
    OS_CURSOR_NONE = 0,  // hides the pointer (as do 9..31)
    OS_CURSOR_ARROW = 1,
    OS_CURSOR_HAND = 2,
    OS_CURSOR_IBEAM = 3,
    OS_CURSOR_SIZE_ALL = 4,
    OS_CURSOR_SIZE_WE = 5,
    OS_CURSOR_SIZE_NS = 6,
    OS_CURSOR_SIZE_NWSE = 7,
    OS_CURSOR_SIZE_NESW = 8,
    OS_CURSOR_COUNT = 9,
};

// Heap block with a terminating 0 (release with os_free), or (0, null).
Str os_clipboard_get_text();
// 0 success, 1 or 2 when memory for the copies cannot be had, 3 when the
// clipboard refused the text.
i32 os_clipboard_set_text(Str text);

void os_set_cursor(u8 id);  // ids >= 32 do nothing

// A path as the window's system writes it, for showing only (never for a file
// operation): a backslash for each '/' in the Win32 window, unchanged in the
// X11 and the headless one (so pictures of the headless window are alike on
// both systems). Writes at most cap - 1 bytes and a 0 (cut before a whole
// character), returns the length.
i32 os_display_path(Str path, char* buf, i32 cap);

OsMonitor* os_get_monitors();  // the first of the list; filled on first call
i32 os_get_monitor_count();

void os_window_set_minimized(OsWindow* window, u8 minimize);
void os_window_set_rect(OsWindow* window, i32 x, i32 y, i32 w, i32 h, u8 client);
void os_window_set_position(OsWindow* window, i32 x, i32 y, u8 client);
void os_window_center(OsWindow* window);
void os_window_set_topmost(OsWindow* window, u8 on);

// The program's window mode, told to the window manager so that panels and
// stacking treat the window as maximized or fullscreen. It moves nothing: the
// program still sets the rectangle itself with os_window_set_rect (on Windows,
// where the rectangle says it all, this does nothing).
enum : u8 {
    OS_WINDOW_STATE_NORMAL = 0,
    OS_WINDOW_STATE_MAXIMIZED = 1,
    OS_WINDOW_STATE_FULLSCREEN = 2,
};
void os_window_set_state(OsWindow* window, u8 state);
// Where the system's own move and resize of a borderless window start, in
// client coordinates: a press in `caption` starts the system's move (on
// Windows with Aero Snap, a double click maximizes), one within `border`
// pixels of an edge its resize; everywhere else the program gets the mouse.
// Until this is called (an empty caption, border 0) the program gets the mouse
// everywhere and moves and sizes the window itself. Windows answers
// WM_NCHITTEST from it; X11 (where the window manager has its own keys for
// moves) and the headless window ignore it.
void os_window_set_frame_areas(OsWindow* window, Rect caption, i32 border);
// The smallest client size the user may give the window through the window
// manager (its resize keys and handles, tiling). 0 x 0: no minimum.
void os_window_set_min_size(OsWindow* window, i32 width, i32 height);

// ---------------------------------------------------------------------------
// The desktop's file chooser (per backend).
//
// Opens the desktop's own dialog for choosing files to add, many at once, and
// returns at once: the window goes on painting and taking input meanwhile.
// The files chosen arrive later as one OS_EVENT_DROP_FILES at (-1, -1), as if
// they had been dropped; a dialog closed without a choice sends nothing.
// X11: the XDG desktop portal (FileChooser over D-Bus), else zenity, else
// kdialog. Windows: the common item dialog.
enum : u8 {
    OS_CHOOSER_OPENED = 0,
    OS_CHOOSER_BUSY = 1,  // one is open already
    OS_CHOOSER_NONE = 2,  // the desktop has none (or it could not start)
};
u8 os_open_file_chooser(OsWindow* window, Str title);
