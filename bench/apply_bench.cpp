// apply_bench.cpp - "Apply changes" on the files of one folder, against the
// least any two-pass rename can cost: two passes of renameat2 with
// RENAME_NOREPLACE and one open and close per file, timed in the same run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include "bench/bench_support.h"
#include "rename/apply.h"
#include "rename/entries.h"
#include "rename/validate.h"

static void floor_pass(const std::vector<std::string>& from, const std::vector<std::string>& temp,
                       const std::vector<std::string>& to) {
    for (size_t i = 0; i < from.size(); i++)
        if (renameat2(AT_FDCWD, from[i].c_str(), AT_FDCWD, temp[i].c_str(), RENAME_NOREPLACE) != 0) perror("floor");
    for (size_t i = 0; i < from.size(); i++)
        if (renameat2(AT_FDCWD, temp[i].c_str(), AT_FDCWD, to[i].c_str(), RENAME_NOREPLACE) != 0) perror("floor");
    for (size_t i = 0; i < from.size(); i++) {
        int fd = open(to[i].c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) close(fd);
    }
}

static void BM_ApplyOneFolder(benchmark::State& state) {
    const i32 n = (i32)state.range(0);
    BenchDir app_dir("apply"), floor_dir("floor");
    std::vector<std::string> names[2];
    for (i32 i = 0; i < n; i++) {
        names[0].push_back(bench_name("IMG", i));
        names[1].push_back(bench_name("Holiday", i));
    }
    bench_create_files(app_dir.path, names[0]);
    bench_create_files(floor_dir.path, names[0]);
    std::vector<std::string> floor_paths[2], floor_temp;
    for (i32 i = 0; i < n; i++) {
        floor_paths[0].push_back(floor_dir.file(names[0][i]));
        floor_paths[1].push_back(floor_dir.file(names[1][i]));
        floor_temp.push_back(floor_dir.file("__TWK__TEMP__" + std::to_string(i)));
    }

    bench_start_app(1920, 1080);
    bench_add_rows(app_dir.path, names[0]);
    int target = 1;  // the files alternate between the two sets of names
    f64 apply_total = 0, floor_total = 0;
    bool renamed_all = true;
    for (auto _ : state) {
        for (i32 i = 0; i < n; i++) {
            StrBuf* s = &entry_list.items[i].new_name;
            strbuf_clear(s);
            strbuf_append(s, (i64)names[target][i].size(), names[target][i].data());
        }
        f64 t0 = bench_now();
        apply_changes();
        f64 t1 = bench_now();
        floor_pass(floor_paths[1 - target], floor_temp, floor_paths[target]);
        f64 t2 = bench_now();
        state.SetIterationTime(t1 - t0);
        apply_total += t1 - t0;
        floor_total += t2 - t1;
        for (i32 i = 0; i < n; i++)
            renamed_all &= std::string(entry_list.items[i].current_name.data) == names[target][i];
        target = 1 - target;
    }
    if (!renamed_all || any_duplicate_name || any_file_exists) state.SkipWithError("Apply did not rename every file");
    f64 iterations = (f64)state.iterations();
    state.counters["apply_ms"] = apply_total / iterations * 1e3;
    state.counters["floor_ms"] = floor_total / iterations * 1e3;
    state.counters["ratio_to_floor"] = apply_total / floor_total;
    state.counters["goal_ratio"] = 1.15;
    bench_stop_app();
}
BENCHMARK(BM_ApplyOneFolder)
    ->Arg(bench_rows(10000))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
