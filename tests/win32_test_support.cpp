// win32_test_support.cpp - the test helpers of test_support.h for the Windows
// suite: temporary folders under the user's temp folder, files through the
// C++ library (the POSIX calls of the Linux helpers do not exist there).
// Every function declared in test_support.h needs its twin here.
#include "tests/test_support.h"

#include "os/win32_layer.h"

#include <string.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

// Program paths are UTF-8 with '/'; std::filesystem wants wide paths here.
static fs::path native(const std::string& path) { return fs::u8path(path); }

TempDir::TempDir() {
    wchar_t base[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, base);
    if (n == 0 || n > MAX_PATH) return;
    for (int attempt = 0; attempt < 100; attempt++) {
        wchar_t name[64];
        swprintf(name, 64, L"tarnwick-test-%lu-%u", GetCurrentProcessId(), GetTickCount() + attempt);
        fs::path p = fs::path(base) / name;
        if (CreateDirectoryW(p.c_str(), nullptr)) {
            std::string utf8 = p.u8string();
            std::replace(utf8.begin(), utf8.end(), '\\', '/');
            path = utf8 + "/";
            return;
        }
    }
}

TempDir::~TempDir() {
    if (!path.empty()) remove_tree(path.substr(0, path.size() - 1));
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(native(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), (std::streamsize)bytes.size());
}

std::string read_file(const std::string& path) {
    std::ifstream in(native(path), std::ios::binary);
    if (!in) return "<missing>";
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool path_exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(native(path), ec));
}

std::vector<std::string> list_dir(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(native(dir), ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().u8string());
    std::sort(names.begin(), names.end());
    return names;
}

void remove_tree(const std::string& path) {
    std::error_code ec;
    fs::remove_all(native(path), ec);
}

// Windows has no immutable flag; the tests that need one stay Linux-only.
bool set_immutable(const std::string&, bool) { return false; }

void reset_entry_list() {
    for (i32 i = 0; i < entry_list.count; i++) entry_free(&entry_list.items[i]);
    if (entry_list.items) os_free(entry_list.items);
    entry_list = EntryList{0, 0, nullptr};
    entry_list_init();
    entry_counter = 0;
}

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

void add_entry(const std::string& directory, const std::string& name) {
    FileEntry e = {};
    e.id = ++entry_counter;
    e.directory = strbuf_from_bytes((i64)directory.size(), directory.data());
    e.original_name = strbuf_from_bytes((i64)name.size(), name.data());
    e.current_name = strbuf_from_bytes((i64)name.size(), name.data());
    e.new_name = strbuf_from_bytes((i64)name.size(), name.data());
    e.selections.items = (Selection*)os_alloc(16 * sizeof(Selection));
    e.selections.capacity = 16;
    array_push(&entry_list, sizeof e, &e);
}

std::string make_deep_dir(const std::string& base, size_t length) {
    std::string dir = base;
    while (dir.size() < length) {
        size_t left = length - dir.size();  // bytes still to add, '/' included
        size_t part = left > 201 ? 200 : left - 1;
        if (left > 201 && left - 201 < 2) part = 198;  // leave room for a last part
        dir += std::string(part, 'd') + "/";
        // Past 260 units only the long form of the path works.
        wchar_t* wide = win32_path_to_wide(to_str(dir));
        if (wide) CreateDirectoryW(wide, nullptr);
        os_free(wide);
    }
    return dir;
}

void set_new_name(i32 i, const std::string& name) {
    StrBuf* s = &entry_list.items[i].new_name;
    strbuf_clear(s);
    strbuf_append(s, (i64)name.size(), name.data());
}
