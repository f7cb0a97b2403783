// test_support.h - helpers shared by the test suites: temporary folders with
// real files, and a clean file list.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "os/os.h"
#include "rename/entries.h"

// A fresh folder in the system's temporary folder, removed with everything in
// it when the object goes away. path uses '/' and ends in '/'.
struct TempDir {
    std::string path;
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string file(const std::string& name) const { return path + name; }
};

// Creates or replaces a file with exactly these bytes.
void write_file(const std::string& path, const std::string& bytes);
// The file's bytes; "<missing>" when it cannot be read.
std::string read_file(const std::string& path);
bool path_exists(const std::string& path);  // anything at all, file or folder
bool make_dir(const std::string& path);     // one folder; false if it was not made
// The names in a folder, sorted, without "." and "..".
std::vector<std::string> list_dir(const std::string& dir);
// Removes a file or a whole folder tree.
void remove_tree(const std::string& path);
// Whether "a" and "A" name two files in this folder (not on Windows, for one).
bool file_names_differ_in_case(const std::string& dir);

// Sets or clears the immutable attribute of a file or folder (root only; a
// folder with it refuses every rename, even to root). False when the file
// system does not support it (always on Windows, which has no such attribute).
bool set_immutable(const std::string& path, bool on);

// Platform abilities: false (and nothing made) where there is no such thing,
// so the test can skip.
bool make_symlink(const std::string& target, const std::string& path);
bool make_fifo(const std::string& path);
// Whether a file name may be any bytes but '/' and 0 (not on Windows).
bool file_names_are_any_bytes();
// Switches the file moves to the link-and-unlink fallback that the POSIX
// services use on file systems without a no-replace rename; false where there
// is none. move_fallback_choices lists the settings there are: {false, true} or {false}.
bool set_move_fallback(bool on);
std::vector<bool> move_fallback_choices();

// Sets an environment variable (null value: removes it) for this process, and
// puts the old value back when the guard goes away.
struct EnvGuard {
    std::string name, old;
    bool had;
    EnvGuard(const std::string& name, const char* value);
    ~EnvGuard();
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;
};
// A fresh config and state folder for one test: the program's folder queries
// answer folders inside it while the object lives. settings() is where the
// settings file goes when none sits beside the program; its folder exists.
struct ConfigHome {
    TempDir dir;
    EnvGuard config, state, local;
    ConfigHome();
    std::string folder() const;    // the config folder, ending in '/'
    std::string settings() const;  // folder() + "_tarnwick.state"
};

// Makes a file of this size whose first bytes are `head` and the rest a hole
// (no disk space used); false where the file system cannot.
bool make_sparse_file(const std::string& path, const std::string& head, long long size);

// Points the program back at the test binary's own path, after a test gave it
// one in a temporary folder (so later settings writes do not land there).
void restore_executable_path();

inline Str to_str(const std::string& s) { return Str{(i64)s.size(), s.data()}; }
inline std::string from_str(Str s) { return s.len > 0 ? std::string(s.data, (size_t)s.len) : std::string(); }
inline std::string from_buf(const StrBuf& s) { return from_str(str_of(s)); }

// A row's folder rules, as a look at the disk would have set them.
inline void set_row_case(FileEntry* e, u8 case_sensitive, u8 fold_rule) {
    entry_set_folder_rules(e, case_sensitive, entry_folder(*e).windows_names, fold_rule);
}
inline void set_row_windows_names(FileEntry* e, u8 windows_names) {
    entry_set_folder_rules(e, entry_folder(*e).case_sensitive, windows_names, entry_folder(*e).fold_rule);
}

// Frees every entry and the list itself, then starts a fresh list of 128 slots;
// entry_counter goes back to 0 so ids are predictable.
void reset_entry_list();
// Joins paths into the drop format: each ended by a 0 byte, then an empty string.
std::string drop_list(const std::vector<std::string>& paths);
// Drops the paths (which must exist as files) onto the list.
void drop_files(const std::vector<std::string>& paths);
// Appends an entry without looking at the disk (for folders a drop cannot
// reach, such as paths longer than the path buffers).
void add_entry(const std::string& directory, const std::string& name);
// Creates nested folders under base so that the returned folder path (ending
// in '/') is exactly length bytes long; "" when the file system refuses one
// (under Wine the host path of a Windows path is longer than the path itself).
std::string make_deep_dir(const std::string& base, size_t length);
// Sets entry i's new name.
void set_new_name(i32 i, const std::string& name);

// Selections as (anchor, caret) pairs.
typedef std::vector<std::pair<int, int>> Sels;
// A fresh list of rows that live only in memory (folder /tmp/, nothing on disk),
// whose names are the given ones.
void make_rows(const std::vector<std::string>& names);
// Replaces the selections of row `row`.
void set_sels(i32 row, const Sels& sels);
// An entry's selections in list order, and sorted.
Sels sels_of(const FileEntry& e);
Sels sorted_sels(const FileEntry& e);
