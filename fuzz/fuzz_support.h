// fuzz_support.h - small helpers shared by the fuzz targets.
#pragma once

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

// Stops the run with a message; libFuzzer saves the input that got here.
#define FUZZ_CHECK(cond)                                                              \
    do {                                                                              \
        if (!(cond)) {                                                                \
            fprintf(stderr, "check failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
            abort();                                                                  \
        }                                                                             \
    } while (0)

// Uses lstat so that a symbolic link is seen as the link itself: it is unlinked and its target is
// left alone. A path that does not exist is ignored.
inline void fuzz_remove_tree(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) {
        if (DIR* d = opendir(path.c_str())) {
            while (struct dirent* e = readdir(d)) {
                std::string n = e->d_name;
                // Following "." or ".." would recurse into this folder again or climb to its
                // parent.
                if (n != "." && n != "..") fuzz_remove_tree(path + "/" + n);
            }
            closedir(d);
        }
        // rmdir takes only an empty folder, so the entries have to go first.
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

// A folder under /tmp for the whole run, removed at exit. Ends in '/'.
inline const std::string& fuzz_temp_dir() {
    static std::string dir;
    if (dir.empty()) {
        // mkdtemp overwrites the X characters in place, so this must be a writable array.
        char tmpl[] = "/tmp/tarnwick-fuzz-XXXXXX";
        const char* made = mkdtemp(tmpl);
        if (!made) abort();
        dir = std::string(made) + "/";
        // Registered after dir was constructed, so at exit it runs before dir is destroyed.
        atexit([] { fuzz_remove_tree(dir.substr(0, dir.size() - 1)); });
    }
    return dir;
}

inline void fuzz_write_file(const std::string& path, const void* data, size_t size) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) abort();
    // An empty input skips fwrite and leaves an empty file.
    if (size && fwrite(data, 1, size, f) != size) abort();
    fclose(f);
}

inline std::string fuzz_read_file(const std::string& path) {
    std::string out;
    FILE* f = fopen(path.c_str(), "rb");
    // A missing file gives the same empty string as an empty one.
    if (!f) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    fclose(f);
    return out;
}
