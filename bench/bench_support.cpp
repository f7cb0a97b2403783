// bench_support.cpp - see bench_support.h.
#include "bench/bench_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

#include "app/app.h"
#include "os/headless.h"
#include "rename/entries.h"
#include "session/headless_session.h"

// Sets up and takes down what the benchmarks run on: folders of files, one static session, rows in
// the global entry list, and clock and memory readings. bench_start_app must come first, since it
// resets and starts that session; the row and caret helpers then fill the list, and bench_stop_app
// resets the session again. A failed set-up step ends the process, so callers get no error to
// check.
bool bench_small() {
    const char* v = getenv("TARNWICK_BENCH_SMALL");
    return v && *v && strcmp(v, "0") != 0;
}

// A cap, not a fixed size: in small mode 100000 becomes 40, while 25 stays 25.
i32 bench_rows(i32 full) { return bench_small() ? (full < 40 ? full : 40) : full; }

static void remove_folder(const std::string& path) {
    DIR* d = opendir(path.c_str());
    if (d) {
        while (dirent* e = readdir(d)) {
            if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
            std::string p = path + "/" + e->d_name;
            struct stat st;
            // lstat does not follow links, so a link to a folder is unlinked itself and the files
            // behind it stay.
            if (lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) remove_folder(p);
            else unlink(p.c_str());
        }
        closedir(d);
    }
    rmdir(path.c_str());
}

BenchDir::BenchDir(const char* tag, const char* root) {
    std::string base = root;
    if (base.empty() || base.back() != '/') base += '/';
    std::string pattern = base + "tarnwick-bench-" + tag + "-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    // mkdtemp writes the chosen name over the six X's, so it needs a writable, zero-terminated
    // buffer.
    buf.push_back(0);
    if (!mkdtemp(buf.data())) {
        perror("mkdtemp");
        exit(1);
    }
    path = std::string(buf.data()) + "/";
}

BenchDir::~BenchDir() { remove_folder(path.substr(0, path.size() - 1)); }

const char* bench_fs_root(i64 fs) {
    if (fs == BENCH_FS_TMP) return "/tmp/";
    struct statfs st;
    const long TMPFS_MAGIC_NUMBER = 0x01021994;
    if (fs == BENCH_FS_TMPFS && statfs("/dev/shm", &st) == 0 && (long)st.f_type == TMPFS_MAGIC_NUMBER)
        return "/dev/shm/";
    return nullptr;
}

const char* bench_room_root(i32 n) {
    struct statvfs fs;
    // Asks for more than n + 1000 free inodes and 4096 bytes per file: a million files need over
    // 4,096,000,000 bytes, which is why n is widened before multiplying.
    if (access("/dev/shm", W_OK) == 0 && statvfs("/dev/shm", &fs) == 0 && fs.f_favail > (u64)n + 1000 &&
        (u64)fs.f_bavail * fs.f_frsize > (u64)n * 4096)
        return "/dev/shm";
    return "/tmp";
}

std::string bench_name(const char* prefix, i32 i) {
    char buf[64];
    // The middle number repeats every 1200 rows, but i at the end keeps names distinct: IMG with i
    // = 1250 gives IMG_20240151_001250.jpg.
    snprintf(buf, sizeof buf, "%s_2024%04d_%06d.jpg", prefix, 101 + i % 1200, i);
    return buf;
}

void bench_create_files(const std::string& dir, const std::vector<std::string>& names) {
    for (const std::string& n : names) {
        int fd = open((dir + n).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            perror(n.c_str());
            exit(1);
        }
        close(fd);
    }
}

static Session session;
static BenchDir* exe_dir;

void bench_start_app(i32 screen_w, i32 screen_h) {
    if (!exe_dir) exe_dir = new BenchDir("exe");  // lives until exit
    session_reset(&session);
    std::string exe = exe_dir->file("tarnwick-PORTABLE");
    os_set_executable_path(Str{(i64)exe.size(), exe.data()});
    session.has_screen = session.has_work_area = 1;
    session.screen = Rect{0, 0, screen_w, screen_h};
    session.work = Rect{0, 0, screen_w, screen_h - 40};
    if (session_start(&session) != 0) {
        fprintf(stderr, "start-up failed\n");
        exit(1);
    }
}

void bench_stop_app() { session_reset(&session); }

void bench_add_rows(const std::string& dir, const std::vector<std::string>& names) {
    for (const std::string& n : names) entry_list_add(Str{(i64)dir.size(), dir.data()}, Str{(i64)n.size(), n.data()});
}

void bench_caret_in_every_row() {
    for (i32 i = 0; i < entry_list.count; i++) {
        FileEntry* e = &entry_list.items[i];
        e->selections.count = 0;
        // Anchor and caret at the same offset select nothing, which makes a bare caret.
        Selection s = {(i32)e->new_name.len, (i32)e->new_name.len};
        entry_add_selection(e, s);
    }
}

f64 bench_now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (f64)t.tv_sec + (f64)t.tv_nsec * 1e-9;
}

i64 bench_status_kib(const char* field) {
    FILE* f = fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    i64 value = -1;
    size_t n = strlen(field);
    while (fgets(line, sizeof line, f)) {
        // The colon test demands the whole field name, so a mere prefix such as "VmR" matches no
        // line.
        if (strncmp(line, field, n) == 0 && line[n] == ':') {
            value = atoll(line + n + 1);
            break;
        }
    }
    fclose(f);
    return value;
}
