// test_support.cpp - temporary folders, file helpers and a clean file list,
// on std::filesystem so that the same helpers serve every platform's suite.
#include "tests/test_support.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>

#include "base/tuning.h"
#endif
#ifdef __linux__
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif

#include "rename/history.h"
#include "rename/validate.h"

namespace fs = std::filesystem;

// Paths in the tests are the program's own: UTF-8 bytes with '/'.
static fs::path native(const std::string& path) {
#ifdef _WIN32
    // Windows takes paths past MAX_PATH only in their long "\\?\" form.
    std::string p = path;
    // The "\\?\" form switches off Windows' own path clean-up, '/' included, so the separators
    // must be turned before the prefix goes on.
    std::replace(p.begin(), p.end(), '/', '\\');
    // Only drive paths ("C:...") get the prefix. The size counts UTF-8 bytes, never fewer than the
    // UTF-16 units Windows counts, so 240 errs on the early side of MAX_PATH (260).
    if (p.size() >= 240 && p.size() > 2 && p[1] == ':') p = "\\\\?\\" + p;
    return fs::u8path(p);
#else
    return fs::path(path);
#endif
}

// On failure path stays empty, which the destructor takes as nothing to remove.
TempDir::TempDir() {
    std::error_code ec;
    std::string base = fs::temp_directory_path(ec).u8string();
    if (ec || base.empty()) return;
    std::replace(base.begin(), base.end(), '\\', '/');
    if (base.back() != '/') base += '/';
    // create_directory reports a name that is already taken, so two suites
    // running at once never share a folder.
    static unsigned counter = 0;
    // The clock sets processes apart; the counter sets apart folders made by one process, even
    // within one clock tick.
    unsigned long long seed = (unsigned long long)std::chrono::steady_clock::now().time_since_epoch().count();
    for (int attempt = 0; attempt < 1000; attempt++) {
        std::string name = "tarnwick-test-" + std::to_string(seed % 1000000007ull) + "-" + std::to_string(++counter);
        if (fs::create_directory(native(base + name), ec)) {
            path = base + name + "/";
            return;
        }
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    }
}

// The final '/' is cut off because remove_tree puts its own '/' before each name inside.
TempDir::~TempDir() {
    if (!path.empty()) remove_tree(path.substr(0, path.size() - 1));
}

// Binary mode keeps "\n" from becoming "\r\n" on Windows.
void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(native(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), (std::streamsize)bytes.size());
}

// An empty file gives "", so tests can tell it from a missing one.
std::string read_file(const std::string& path) {
    std::ifstream in(native(path), std::ios::binary);
    if (!in) return "<missing>";
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// symlink_status looks at the link itself, so a link whose target is gone still counts as
// existing.
bool path_exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(native(path), ec));
}

bool make_dir(const std::string& path) {
    std::error_code ec;
    return fs::create_directory(native(path), ec);
}

// A folder that cannot be opened gives an empty list, with no exception. Directory order is
// unspecified, so the names are sorted by their bytes to make comparisons repeatable.
std::vector<std::string> list_dir(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(native(dir), ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().u8string());
    std::sort(names.begin(), names.end());
    return names;
}

// Links are removed, not followed: a link to a folder does not count as a directory here, so the
// contents of its target survive. A missing path is no error.
void remove_tree(const std::string& path) {
    std::error_code ec;
    fs::file_status st = fs::symlink_status(native(path), ec);
    if (!fs::exists(st)) return;
    if (fs::is_directory(st)) {
        set_immutable(path, false);  // a test may have left it locked
        // list_dir has read all the names before the first removal, so no iterator runs over a
        // folder that is changing.
        for (const std::string& n : list_dir(path)) remove_tree(path + "/" + n);
    }
    fs::remove(native(path), ec);
}

// dir must end in '/' and be writable. The probe is made as "...-a" and looked up as "...-A":
// finding it means both names reach one file.
bool file_names_differ_in_case(const std::string& dir) {
    std::string probe = dir + "case-probe-a";
    write_file(probe, "");
    bool differ = !path_exists(dir + "case-probe-A");
    remove_tree(probe);
    return differ;
}

#ifdef __linux__
// The flags are read first because the set call replaces them all; only the immutable bit changes.
// Opening read-only is enough for the ioctl and also works on folders.
bool set_immutable(const std::string& path, bool on) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return ok;
}
#else
bool set_immutable(const std::string&, bool) { return false; }  // no such attribute here
#endif

#ifndef _WIN32
// The target is stored as plain text and need not exist, so this can make dangling links too.
bool make_symlink(const std::string& target, const std::string& path) {
    return symlink(target.c_str(), path.c_str()) == 0;
}
bool make_fifo(const std::string& path) { return mkfifo(path.c_str(), 0644) == 0; }
bool file_names_are_any_bytes() { return true; }
// The setting is global to the program and outlives the test, so a test that turns it on must turn
// it off again.
bool set_move_fallback(bool on) {
    tuning.move_fallback = on ? MOVE_NO_RENAME_FLAG : MOVE_NORMAL;
    return true;
}
std::vector<bool> move_fallback_choices() { return {false, true}; }
#else
// Links need a privilege most Windows users lack, and there are no FIFOs.
bool make_symlink(const std::string&, const std::string&) { return false; }
bool make_fifo(const std::string&) { return false; }
bool file_names_are_any_bytes() { return false; }  // UTF-16, without control characters
// Asking for the normal way succeeds; asking for the fallback is refused.
bool set_move_fallback(bool on) { return !on; }    // MoveFileW has no fallback
std::vector<bool> move_fallback_choices() { return {false}; }
#endif

// Read before any test points the program at a folder of its own.
static const std::string program_path = from_str(os_get_executable_directory()) + from_str(os_get_executable_name());

void restore_executable_path() { os_set_executable_path(to_str(program_path)); }

void reset_entry_list() {
    history_clear();  // its steps name rows of the list that goes
    for (i32 i = 0; i < entry_list.count; i++) entry_free(&entry_list.items[i]);
    if (entry_list.items) os_free(entry_list.items);
    entry_list = EntryList{0, 0, nullptr};
    entry_list_init();
    entry_counter = 0;
    // The duplicate check keeps what it learned of the list between edits:
    // it learns that the list is empty now, as after a removal of every row.
    check_duplicate_names();
}

// {"a", "bc"} becomes the six bytes a 0 b c 0 0. An empty path would read as the end of the list.
std::string drop_list(const std::vector<std::string>& paths) {
    std::string list;
    for (const std::string& p : paths) {
        list += p;
        list.push_back('\0');
    }
    list.push_back('\0');
    return list;
}

void drop_files(const std::vector<std::string>& paths) {
    std::string list = drop_list(paths);
    add_dropped_files(list.data());
}

// Row i must exist. Only the bytes change; no duplicate check is asked for here.
void set_new_name(i32 i, const std::string& name) {
    StrBuf* s = &entry_list.items[i].new_name;
    strbuf_clear(s);
    strbuf_append(s, (i64)name.size(), name.data());
}

void add_entry(const std::string& directory, const std::string& name) {
    entry_list_add(to_str(directory), to_str(name));
}

// All rows share one folder, so equal names among them are duplicates.
void make_rows(const std::vector<std::string>& names) {
    reset_entry_list();
    for (const std::string& name : names) add_entry("/tmp/", name);
}

void set_sels(i32 row, const Sels& sels) {
    SelectionList* list = &entry_list.items[row].selections;
    list->count = 0;
    for (const auto& s : sels) {
        Selection v = {s.first, s.second};
        selection_list_push(list, v);
    }
}

Sels sels_of(const FileEntry& e) {
    Sels out;
    for (i32 i = 0; i < e.selections.count; i++)
        out.push_back({e.selections.items[i].anchor, e.selections.items[i].caret});
    return out;
}

// Orders by anchor, then caret, for tests that do not care in which order the selections are
// stored.
Sels sorted_sels(const FileEntry& e) {
    Sels s = sels_of(e);
    std::sort(s.begin(), s.end());
    return s;
}

// base must exist and end in '/'. If it is already length bytes or longer it comes back unchanged;
// one byte short gives "", since a name and its '/' need two.
std::string make_deep_dir(const std::string& base, size_t length) {
    std::string dir = base;
    while (dir.size() < length) {
        size_t left = length - dir.size();  // bytes still to add, '/' included
        // A full part is 200 bytes plus '/', within the usual 255-byte limit on a name.
        size_t part = left > 201 ? 200 : left - 1;
        // With 202 bytes left, a full part would leave 1, room for '/' but no name. Taking 198
        // plus '/' leaves 3: a two-byte name and its '/'.
        if (left > 201 && left - 201 < 2) part = 198;  // leave room for a last part
        dir += std::string(part, 'd') + "/";
        if (!make_dir(dir)) return "";
    }
    return dir;
}

#ifdef _WIN32
// The program reads the wide environment block; set it there.
static std::wstring env_wide(const std::string& s) {
    // UTF-16 never needs more units than UTF-8 has bytes, so this size is enough and is then cut
    // to fit.
    std::wstring w(s.size(), L'\0');
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), (int)s.size(), &w[0], (int)w.size());
    w.resize(n > 0 ? (size_t)n : 0);
    return w;
}
static bool env_get(const std::string& name, std::string* value) {
    wchar_t buf[32768];
    DWORD n = GetEnvironmentVariableW(env_wide(name).c_str(), buf, 32768);
    if (n == 0 || n >= 32768) return false;
    char out[65536];
    int k = WideCharToMultiByte(CP_UTF8, 0, buf, (int)n, out, sizeof out, nullptr, nullptr);
    *value = std::string(out, k > 0 ? (size_t)k : 0);
    return true;
}
static void env_set(const std::string& name, const char* value) {
    SetEnvironmentVariableW(env_wide(name).c_str(), value ? env_wide(value).c_str() : nullptr);
}
#else
// The value is copied at once, since a later setenv may invalidate what getenv returned.
static bool env_get(const std::string& name, std::string* value) {
    const char* v = getenv(name.c_str());
    if (!v) return false;
    *value = v;
    return true;
}
// An empty string sets an empty variable; only null removes it.
static void env_set(const std::string& name, const char* value) {
    if (value) setenv(name.c_str(), value, 1);
    else unsetenv(name.c_str());
}
#endif

// The old value must be read before it is overwritten; had tells an unset variable from an empty
// one. Guards on the same variable must end in reverse order, or an inner value is put back last.
EnvGuard::EnvGuard(const std::string& n, const char* value) : name(n) {
    had = env_get(name, &old);
    env_set(name, value);
}

EnvGuard::~EnvGuard() { env_set(name, had ? old.c_str() : nullptr); }

// A size below head's length would cut head short.
bool make_sparse_file(const std::string& path, const std::string& head, long long size) {
#ifdef _WIN32
    // NTFS fills an extended file with zeros on disk unless told otherwise.
    (void)path, (void)head, (void)size;
    return false;
#else
    write_file(path, head);
    std::error_code ec;
    fs::resize_file(native(path), (uintmax_t)size, ec);
    return !ec;
#endif
}

#ifdef _WIN32
static const char* const CONFIG_VARIABLE = "LOCALAPPDATA";
#else
static const char* const CONFIG_VARIABLE = "XDG_CONFIG_HOME";
#endif

// dir is declared first, so its path is ready for the guards, and it is destroyed last, after the
// variables point elsewhere again.
ConfigHome::ConfigHome()
    : config(CONFIG_VARIABLE, (dir.path + "config").c_str()),
      state("XDG_STATE_HOME", (dir.path + "state").c_str()),
      local("HOME", dir.path.c_str()) {
    char buf[OS_PATH_CAPACITY];
    os_get_program_folder(OS_FOLDER_CONFIG, 1, buf, sizeof buf);
}

// Asks the program each time, so the answer follows the environment of the moment; "" if the query
// fails.
std::string ConfigHome::folder() const {
    char buf[OS_PATH_CAPACITY];
    i32 n = os_get_program_folder(OS_FOLDER_CONFIG, 0, buf, sizeof buf);
    return n < 0 ? std::string() : std::string(buf, (size_t)n);
}

std::string ConfigHome::settings() const { return folder() + "_tarnwick.state"; }

// No test may write into the settings of whoever runs the tests: the whole
// run gets folders of its own, removed at the end.
static ConfigHome whole_run_home;
