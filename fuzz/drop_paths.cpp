// drop_paths.cpp - fuzzes adding dropped files: any bytes as the path list.
//
// The run works in a folder of its own holding files, a folder, a FIFO, a
// symbolic link, a non-UTF-8 name and a 255-byte name. Input paths are kept
// inside that folder (a leading '/' gets a '.' in front, ".." components
// become "_."), so the system's devices are never opened. After each drop
// the list must equal a reference built with stat() and lstat(): one entry
// per distinct file (by device and inode of the name itself) whose path leads
// to a regular file, in drop order, split at the last '/', the folder part
// without "//" (but for a leading one) and "/./"; dropping the same list again
// must add nothing.
#include <fcntl.h>
#include <stdint.h>

#include <vector>

#include "fuzz/fuzz_support.h"
#include "rename/entries.h"

struct RefEntry {
    std::string directory, name;
    dev_t dev;
    ino_t ino;
};

// The folder as a drop writes it: "/./" becomes "/", and "//" past the
// first byte becomes "/", until neither is left.
static std::string clean(std::string d) {
    for (bool again = true; again;) {
        again = false;
        size_t at = d.find("/./");
        if (at != std::string::npos) {
            d.erase(at, 2);
            again = true;
        }
        at = d.find("//", 1);
        if (at != std::string::npos) {
            d.erase(at, 1);
            again = true;
        }
    }
    return d;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string& d = fuzz_temp_dir();
    if (chdir(d.c_str()) != 0) abort();
    mkdir("sub", 0755);
    mkdir("sub/deep", 0755);
    const char* files[] = {"a",         "b.txt",      "B.txt",        ".hidden",  "sp ace",
                           "sub/c.d.e", "sub/deep/x", "\xff\xfe.bin", "tab\tname"};
    for (const char* f : files) fuzz_write_file(f, f, strlen(f));
    std::string long_name(255, 'L');
    fuzz_write_file(long_name, "long", 4);
    mkfifo("fifo", 0644);
    if (symlink("b.txt", "link") != 0) abort();
    entry_list_init();
    return 0;
}

// Keeps a path inside the working folder.
static std::string confine(const std::string& path) {
    std::string out = !path.empty() && path[0] == '/' ? "." + path : path;
    std::string result;
    size_t start = 0;
    while (start <= out.size()) {
        size_t end = out.find('/', start);
        if (end == std::string::npos) end = out.size();
        std::string part = out.substr(start, end - start);
        result += part == ".." ? "_." : part;
        if (end < out.size()) result += '/';
        start = end + 1;
    }
    return result;
}

static bool is_regular_file(const std::string& path) {
    struct stat st;
    if (path.size() > OS_PATH_CAPACITY - 1) return false;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

static void check_list(const std::vector<RefEntry>& ref, i32 first_id) {
    FUZZ_CHECK(entry_list.count == (i32)ref.size());
    for (i32 i = 0; i < entry_list.count; i++) {
        const FileEntry& e = entry_list.items[i];
        FUZZ_CHECK(e.id == first_id + i && e.flags == 0);
        const Str folder = entry_directory(e);
        FUZZ_CHECK(std::string(folder.data, folder.len) == ref[i].directory);
        FUZZ_CHECK(folder.data[folder.len] == 0);
        const StrBuf* names[] = {&e.original_name, &e.current_name, &e.new_name};
        for (const StrBuf* n : names) {
            FUZZ_CHECK(std::string(n->data, n->len) == ref[i].name);
            FUZZ_CHECK(n->data[n->len] == 0 && n->cap == STRBUF_BORROWED);
        }
        // One copy of the name for the three until one of them is written.
        FUZZ_CHECK(e.original_name.data == e.current_name.data && e.current_name.data == e.new_name.data);
        FUZZ_CHECK(e.selections.count == 0);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Split at 0 bytes; the list ends at the first empty path, as the drop format does.
    std::vector<std::string> paths;
    std::string current;
    for (size_t i = 0; i <= size; i++) {
        if (i == size || data[i] == 0) {
            if (current.empty()) break;
            paths.push_back(confine(current));
            current.clear();
        } else {
            current += (char)data[i];
        }
    }
    std::string list;
    for (const std::string& p : paths) list += p + '\0';
    list += '\0';

    std::vector<RefEntry> ref;
    for (const std::string& p : paths) {
        if (!is_regular_file(p)) continue;
        size_t split = p.rfind('/');
        split = split == std::string::npos ? 0 : split + 1;
        struct stat st;
        if (lstat(p.c_str(), &st) != 0) continue;
        RefEntry r{clean(p.substr(0, split)), p.substr(split), st.st_dev, st.st_ino};
        bool known = false;
        for (const RefEntry& k : ref) known = known || (k.dev == r.dev && k.ino == r.ino);
        if (!known) ref.push_back(r);
    }

    i32 first_id = entry_counter + 1;
    add_dropped_files(list.data());
    check_list(ref, first_id);
    add_dropped_files(list.data());
    check_list(ref, first_id);
    entry_list_remove_rows(0, entry_list.count);
    return 0;
}
