// test_support.cpp - temporary folders, file helpers and a clean file list.
#include "tests/test_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

TempDir::TempDir() {
    char tmpl[] = "/tmp/tarnwick-test-XXXXXX";
    char* made = mkdtemp(tmpl);
    path = made ? std::string(made) + "/" : std::string();
}

TempDir::~TempDir() {
    if (!path.empty()) remove_tree(path.substr(0, path.size() - 1));
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), (std::streamsize)bytes.size());
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<missing>";
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool path_exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> list_dir(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (!d) return names;
    while (struct dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

void remove_tree(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) {
        if (geteuid() == 0) set_immutable(path, false);
        for (const std::string& n : list_dir(path)) remove_tree(path + "/" + n);
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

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

void set_new_name(i32 i, const std::string& name) {
    StrBuf* s = &entry_list.items[i].new_name;
    strbuf_clear(s);
    strbuf_append(s, (i64)name.size(), name.data());
}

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

void make_rows(const std::vector<std::string>& names) {
    reset_entry_list();
    for (const std::string& name : names) add_entry("/tmp/", name);
}

void set_sels(i32 row, const Sels& sels) {
    SelectionList* list = &entry_list.items[row].selections;
    list->count = 0;
    for (const auto& s : sels) {
        Selection v = {s.first, s.second};
        array_push(list, sizeof(Selection), &v);
    }
}

Sels sels_of(const FileEntry& e) {
    Sels out;
    for (i32 i = 0; i < e.selections.count; i++) out.push_back({e.selections.items[i].anchor, e.selections.items[i].caret});
    return out;
}

Sels sorted_sels(const FileEntry& e) {
    Sels s = sels_of(e);
    std::sort(s.begin(), s.end());
    return s;
}

std::string make_deep_dir(const std::string& base, size_t length) {
    std::string dir = base;
    while (dir.size() < length) {
        size_t left = length - dir.size();       // bytes still to add, '/' included
        size_t part = left > 201 ? 200 : left - 1;
        if (left > 201 && left - 201 < 2) part = 198;  // leave room for a last part
        dir += std::string(part, 'd') + "/";
        mkdir(dir.c_str(), 0755);
    }
    return dir;
}
