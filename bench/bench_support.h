// bench_support.h - shared by the benchmarks: sizes, folders full of files,
// a fresh program on the headless backend, and clocks.
//
// Every size goes through bench_rows(): with TARNWICK_BENCH_SMALL set in the
// environment each benchmark runs on a few dozen rows, which is how the test
// command keeps the benchmarks building and running without timing them.
#pragma once

#include <string>
#include <vector>

#include "os/os.h"

bool bench_small();
// The full size, or a small one under TARNWICK_BENCH_SMALL.
i32 bench_rows(i32 full);

// A fresh folder under root (a folder, with or without its last '/'),
// removed with its files at exit.
struct BenchDir {
    std::string path;
    explicit BenchDir(const char* tag, const char* root = "/tmp/");
    ~BenchDir();
    BenchDir(const BenchDir&) = delete;
    BenchDir& operator=(const BenchDir&) = delete;
    std::string file(const std::string& name) const { return path + name; }
};

// Where a benchmark's files live, by its file-system argument: 0 /tmp (ext4
// here), 1 a tmpfs (/dev/shm). Null when the machine has no such tmpfs.
enum { BENCH_FS_TMP = 0, BENCH_FS_TMPFS = 1 };
const char* bench_fs_root(i64 fs);
// Where n files are made quickly: the tmpfs /dev/shm (a million files in
// seconds) when it has room for them (it also has a limit of files), else /tmp.
const char* bench_room_root(i32 n);

// A realistic file name for row i: photo names with a running number.
std::string bench_name(const char* prefix, i32 i);
// Creates empty files dir + names[i].
void bench_create_files(const std::string& dir, const std::vector<std::string>& names);

// Restarts the program on a headless monitor of the given size, in portable
// mode (no settings file is written), and runs its first frame.
void bench_start_app(i32 screen_w, i32 screen_h);
// Appends rows without touching the disk: directory dir, the given names, new
// names equal to them.
void bench_add_rows(const std::string& dir, const std::vector<std::string>& names);
// Gives every row one bare caret at the end of its new name.
void bench_caret_in_every_row();

f64 bench_now();  // seconds, monotonic
// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"), or -1.
i64 bench_status_kib(const char* field);
// Puts the program back to its state before start-up, so whatever runs next
// starts from an empty list.
void bench_stop_app();
