// drop_bench.cpp - a drop of many files onto the window (existence tests, new
// rows, the duplicate test, the sort), against one open and close per file
// timed in the same run; and the memory a row costs, measured in a fresh
// process.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <random>

#include "app/app.h"
#include "bench/bench_support.h"
#include "os/headless.h"
#include "paint/painters.h"
#include "rename/entries.h"
#include "rename/transforms.h"
#include "rename/sort.h"
#include "rename/validate.h"
#include "ui/actions.h"
#include "ui/elements.h"
#include "ui/fill_line.h"
#include "ui/ui_state.h"
#include "ui/work.h"

// One folder of files per size, made once and kept until exit.
struct DropFolder {
    BenchDir dir{"drop"};
    std::string list;  // the drop's path list, in a shuffled order as a shell may give it
};

static DropFolder* drop_folder(i32 n) {
    static std::vector<std::pair<i32, DropFolder*>> made;
    for (auto& m : made)
        if (m.first == n) return m.second;
    DropFolder* f = new DropFolder;
    std::vector<std::string> names;
    for (i32 i = 0; i < n; i++) names.push_back(bench_name("IMG", i));
    bench_create_files(f->dir.path, names);
    std::shuffle(names.begin(), names.end(), std::mt19937(2));
    for (const std::string& name : names) {
        f->list += f->dir.file(name);
        f->list.push_back('\0');
    }
    f->list.push_back('\0');
    made.push_back({n, f});
    return f;
}

static void drop(std::string& list) {
    OsEvent event = {};
    event.type = OS_EVENT_DROP_FILES;
    event.drop.paths = &list[0];
    app_event_callback(&event);
}

static void open_and_close_each(const std::string& list) {
    for (const char* p = list.data(); *p; p += strlen(p) + 1) {
        int fd = open(p, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) close(fd);
    }
}

static void BM_DropFiles(benchmark::State& state) {
    const i32 n = (i32)state.range(0);
    DropFolder* folder = drop_folder(n);
    bench_start_app(1920, 1080);
    set_sort_mode((u8)state.range(1));
    f64 drop_total = 0, floor_total = 0, sort_total = 0, exists_total = 0;
    bool all_rows = true;
    for (auto _ : state) {
        entry_list_remove_rows(0, entry_list.count);
        // What the event callback does with a drop, with the sort timed apart.
        f64 t0 = bench_now();
        add_dropped_files(folder->list.data());
        f64 t_sort = bench_now();
        sort_entries();
        dirty_add_element(SLOT_EDITOR);
        f64 t1 = bench_now();
        sort_total += t1 - t_sort;
        open_and_close_each(folder->list);
        f64 t2 = bench_now();
        // The existence tests alone, one after another on this thread (the
        // drop spreads them over the worker threads).
        for (const char* p = folder->list.data(); *p; p += strlen(p) + 1) os_file_exists(Str{(i64)strlen(p), p});
        exists_total += bench_now() - t2;
        state.SetIterationTime(t1 - t0);
        drop_total += t1 - t0;
        floor_total += t2 - t1;
        all_rows &= entry_list.count == n;
    }
    if (!all_rows) state.SkipWithError("the drop did not add every file");
    f64 iterations = (f64)state.iterations();
    state.counters["drop_ms"] = drop_total / iterations * 1e3;
    state.counters["sort_ms"] = sort_total / iterations * 1e3;
    state.counters["exists_ms"] = exists_total / iterations * 1e3;
    state.counters["floor_ms"] = floor_total / iterations * 1e3;
    state.counters["ratio_to_floor"] = drop_total / floor_total;
    state.counters["goal_ratio"] = 1.3;
    bench_stop_app();
}
// In "Added" order (the default) the new rows are in order already; in "Old
// name" order the shuffled paths make the sort do all of its work.
BENCHMARK(BM_DropFiles)
    ->Args({bench_rows(100000), SORT_ADDED})
    ->Args({bench_rows(100000), SORT_OLD_NAME})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The memory benchmark's files: 100 folders, names of 20 to 40 bytes.
struct MemoryFolders {
    BenchDir dir;
    explicit MemoryFolders(i32 n) : dir("memory", bench_room_root(n)) {}
    std::string file;  // the drop's path list, folder by folder
    ~MemoryFolders() { unlink(file.c_str()); }
};

static std::string memory_name(i32 i) {
    static const char* const words[] = {"IMG", "holiday", "scan", "birthday", "DSC", "report", "P", "family"};
    char head[32];
    snprintf(head, sizeof head, "%s_%07d", words[i % 8], i);
    std::string name = head;
    const size_t len = 20 + (size_t)((i * 7919u) % 21);  // 20..40 with the extension
    static const char pad[] = "_the_quick_brown_fox_jumps_over";
    for (size_t k = 0; name.size() + 4 < len; k++) name.push_back(pad[k % (sizeof pad - 1)]);
    return name + ".jpg";
}

static MemoryFolders* memory_folders(i32 n) {
    static std::unique_ptr<MemoryFolders> made;  // removed with its files at exit
    static i32 made_n;
    if (made && made_n == n) return made.get();
    made.reset(new MemoryFolders(n));
    made_n = n;
    const i32 folders = n < 100 ? 1 : 100;
    std::string list;
    for (i32 f = 0, i = 0; f < folders; f++) {
        char sub[32];
        snprintf(sub, sizeof sub, "folder_%02d/", f);
        const std::string dir = made->dir.file(sub);
        mkdir(dir.c_str(), 0755);
        std::vector<std::string> names;
        for (const i32 end = (i32)((i64)n * (f + 1) / folders); i < end; i++) names.push_back(memory_name(i));
        bench_create_files(dir, names);
        for (const std::string& name : names) {
            list += dir + name;
            list.push_back('\0');
        }
    }
    list.push_back('\0');
    made->file = made->dir.path.substr(0, made->dir.path.size() - 1) + ".paths";
    FILE* out = fopen(made->file.c_str(), "wb");
    if (out) {
        fwrite(list.data(), 1, list.size(), out);
        fclose(out);
    }
    return made.get();
}

// What the child reports, in bytes per row over the started, empty program.
struct MemoryFigures {
    i32 rows;
    f64 after_drop;  // resident after the drop
    f64 drop_peak;   // the highest resident size during the drop
    f64 peak;        // the highest during the whole session
    f64 sorts;       // what the two sorts left resident
    f64 sorts_peak;  // the highest during them, over the resident size before them
};

static i64 resident_kib() { return bench_status_kib("VmRSS"); }
// Starts the peak resident size (VmHWM) over from the present size.
static void reset_peak() {
    FILE* f = fopen("/proc/self/clear_refs", "w");
    if (f) {
        fputs("5", f);
        fclose(f);
    }
}

static bool rows_end_with(char c) {
    for (i32 i = 0; i < entry_list.count; i++) {
        const StrBuf& s = entry_list.items[i].new_name;
        if (s.len < 1 || (s.data[s.len - 1] == c) != (c != 0)) return false;
    }
    return true;
}

// A million paths in 100 folders of 10,000 files, on /tmp or a tmpfs: the
// paths folder by folder (as a folder walk or a shell's wildcard gives them),
// the names of each folder shuffled. Made once per file system, removed at exit.
struct MillionFolders {
    BenchDir dir;
    std::vector<std::string> folders;
    std::vector<std::vector<std::string>> names;
    std::string list;
    explicit MillionFolders(const char* root) : dir("million", root) {}
};

static MillionFolders* million_folders(i64 fs, i32 per_folder) {
    static std::unique_ptr<MillionFolders> made[2];
    if (made[fs]) return made[fs].get();
    made[fs].reset(new MillionFolders(bench_fs_root(fs)));
    MillionFolders* m = made[fs].get();
    std::mt19937 rng(3);
    for (i32 f = 0; f < 100; f++) {
        std::string folder = m->dir.file("folder_" + std::to_string(f)) + "/";
        mkdir(folder.c_str(), 0755);
        std::vector<std::string> names;
        for (i32 i = 0; i < per_folder; i++) names.push_back(bench_name(f % 2 ? "DSC" : "IMG", f * per_folder + i));
        bench_create_files(folder, names);
        std::shuffle(names.begin(), names.end(), rng);
        for (const std::string& name : names) {
            m->list += folder + name;
            m->list.push_back('\0');
        }
        m->folders.push_back(folder);
        m->names.push_back(names);
    }
    m->list.push_back('\0');
    return m;
}

// The floor: each folder opened once, one fstatat per name in it.
static void stat_each_in_its_folder(const MillionFolders& m) {
    struct stat st;
    for (size_t f = 0; f < m.folders.size(); f++) {
        int dir = open(m.folders[f].c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        for (const std::string& name : m.names[f])
            if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) perror("floor");
        close(dir);
    }
}

static void BM_DropMillion(benchmark::State& state) {
    const char* root = bench_fs_root(state.range(0));
    if (!root) {
        state.SkipWithError("no tmpfs at /dev/shm");
        for (auto _ : state) {}
        return;
    }
    const i32 n = bench_rows(1000000);
    MillionFolders* m = million_folders(state.range(0), n / 100 > 0 ? n / 100 : 1);
    bench_start_app(1920, 1080);
    f64 drop_total = 0, floor_total = 0;
    bool all_rows = true;
    for (auto _ : state) {
        entry_list_remove_rows(0, entry_list.count);
        // The whole drop through the event callback: the look at the paths
        // on the drop's thread (the callback waits for it up to the quiet
        // time), then, once it has ended, the rows, their companions, the
        // sort and the checks of the new rows.
        f64 t0 = bench_now();
        drop(m->list);
        work_wait(-1);
        f64 t1 = bench_now();
        stat_each_in_its_folder(*m);
        f64 t2 = bench_now();
        state.SetIterationTime(t1 - t0);
        drop_total += t1 - t0;
        floor_total += t2 - t1;
        all_rows &= entry_list.count == (i32)(m->folders.size() * m->names[0].size());
    }
    if (!all_rows) state.SkipWithError("the drop did not add every file");
    entry_list_remove_rows(0, entry_list.count);
    f64 iterations = (f64)state.iterations();
    state.counters["drop_ms"] = drop_total / iterations * 1e3;
    state.counters["floor_ms"] = floor_total / iterations * 1e3;
    state.counters["ratio_to_floor"] = drop_total / floor_total;
    state.counters["goal_ratio"] = 1.2;
    state.counters["goal_ms"] = 1000;
    bench_stop_app();
}
BENCHMARK(BM_DropMillion)
    ->Arg(BENCH_FS_TMP)
    ->Arg(BENCH_FS_TMPFS)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Child: read the drop's path list (so its bytes are part of the empty
// program), start the program, then drop the files as the window's event
// does and note the resident size; then a session: a caret in every row,
// three characters typed, one undo, the sort by old name and by new name,
// a search that selects something in every row, each with its frame. Prints
// the rows and the growth of the sizes per row.
static int memory_child(const char* path_file) {
    std::string list;
    FILE* in = fopen(path_file, "rb");
    if (!in) return 1;
    fseek(in, 0, SEEK_END);
    list.resize((size_t)ftell(in));  // one block of the exact size: no copies while reading
    fseek(in, 0, SEEK_SET);
    const bool read = fread(&list[0], 1, list.size(), in) == list.size();
    fclose(in);
    if (!read) return 1;
    bench_start_app(1920, 1080);
    lock_extensions = 0;  // the carets at the ends of the names, and every typed character there
    const i64 empty = resident_kib();
    reset_peak();
    drop(list);
    work_wait(-1);  // a drop this large goes on in the background: until it has ended
    const i64 after_drop = resident_kib();
    const i64 drop_peak = bench_status_kib("VmHWM");
    const i32 n = entry_list.count;
    bool right = n > 0;

    bench_caret_in_every_row();
    dirty_all();
    paint_window(ui.main_window);
    for (const char* c = "abc"; *c; c++) {
        headless_push_char((u8)*c);
        app_loop_turn();
    }
    right = right && rows_end_with('c');
    headless_push_key(OS_KEY_CONTROL, 1);
    headless_push_key((u16)(OS_KEY_A + ('Z' - 'A')), 1);
    headless_push_key((u16)(OS_KEY_A + ('Z' - 'A')), 0);
    headless_push_key(OS_KEY_CONTROL, 0);
    app_loop_turn();
    right = right && rows_end_with(0) && entry_list.count == n;  // one step: the typing run
    // The sorts on their own: their peak counts from the resident size before them.
    const i64 before_sorts = resident_kib();
    const i64 peak_before_sorts = bench_status_kib("VmHWM");
    reset_peak();
    sort_toggle_clicked(SORT_OLD_NAME);
    paint_window(ui.main_window);
    sort_toggle_clicked(SORT_NEW_NAME);
    paint_window(ui.main_window);
    const i64 after_sorts = resident_kib();
    const i64 sorts_peak = bench_status_kib("VmHWM");
    search_run(Str{1, "_"}, 0);
    app_loop_turn();
    dirty_all();
    paint_window(ui.main_window);
    i32 selected = 0;
    for (i32 i = 0; i < entry_list.count; i++) selected += entry_list.items[i].selections.count > 0;
    right = right && selected == n;
    i64 peak = bench_status_kib("VmHWM");
    if (peak_before_sorts > peak) peak = peak_before_sorts;
    if (!right || empty < 0 || peak < 0 || sorts_peak < 0) return 1;
    const f64 kib = 1024.0 / n;
    printf("%d %.1f %.1f %.1f %.1f %.1f\n", n, (f64)(after_drop - empty) * kib, (f64)(drop_peak - empty) * kib,
           (f64)(peak - empty) * kib, (f64)(after_sorts - before_sorts) * kib, (f64)(sorts_peak - before_sorts) * kib);
    return 0;
}

// The same program started again with TARNWICK_BENCH_MEMORY_CHILD naming a
// path list is the child: it runs before main and never reaches the benchmarks.
[[maybe_unused]] static const int memory_child_hook = [] {
    const char* path_file = getenv("TARNWICK_BENCH_MEMORY_CHILD");
    if (path_file && *path_file) {
        fflush(stdout);
        exit(memory_child(path_file));
    }
    return 0;
}();

static void BM_MemoryPerRow(benchmark::State& state) {
    const i32 n = (i32)state.range(0);
    MemoryFolders* folders = memory_folders(n);
    MemoryFigures got = {0, 0, 0, 0, 0, 0};
    for (auto _ : state) {
        std::string command =
            "TARNWICK_BENCH_MEMORY_CHILD='" + folders->file + "' /proc/" + std::to_string(getpid()) + "/exe";
        FILE* child = popen(command.c_str(), "r");
        if (!child || fscanf(child, "%d %lf %lf %lf %lf %lf", &got.rows, &got.after_drop, &got.drop_peak, &got.peak,
                             &got.sorts, &got.sorts_peak) != 6)
            got.rows = 0;
        if (child) pclose(child);
    }
    if (got.rows != n) state.SkipWithError("the child failed its session or did not report its memory");
    state.counters["rows"] = got.rows;
    state.counters["bytes_per_row"] = got.after_drop;
    state.counters["goal_bytes_per_row"] = 200;
    state.counters["drop_peak_bytes_per_row"] = got.drop_peak;
    state.counters["peak_bytes_per_row"] = got.peak;
    state.counters["goal_peak_bytes_per_row"] = 250;
    state.counters["sort_bytes_per_row"] = got.sorts;
    state.counters["sort_peak_bytes_per_row"] = got.sorts_peak;
}
BENCHMARK(BM_MemoryPerRow)->Arg(bench_rows(1000000))->Iterations(1)->Unit(benchmark::kMillisecond);
