// apply_bench.cpp - "Apply changes" on the files of one folder, journal
// included, against the one-pass floor: one renameat2(RENAME_NOREPLACE) per
// file over another folder of as many files, timed in the same run.
//
// Two kinds of batch: plain renames (every file to a name no file has), and a
// rotation of all names by one (one cycle as long as the list, which needs one
// temporary name). The rows know their files' identities, as after a drop.
//
// The rotation also times, for reference only, the cycle broken the way a
// file system without trades of names needs it (and as Apply did before it
// traded names): in a third folder of as many files, one lstat (the identity
// check) and one no-replace rename per move, n + 1 moves with one temporary
// name. The goal stays measured against the floor.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bench/bench_support.h"
#include "rename/apply.h"
#include "rename/entries.h"
#include "rename/format.h"
#include "rename/journal.h"
#include "rename/validate.h"

static void floor_pass(const std::vector<std::string>& from, const std::vector<std::string>& to) {
    for (size_t i = 0; i < from.size(); i++)
        if (renameat2(AT_FDCWD, from[i].c_str(), AT_FDCWD, to[i].c_str(), RENAME_NOREPLACE) != 0) perror("floor");
}

// Moves the file at names[k] to names[k + 1] (and the last to names[0]) with
// a temporary name, the identity looked at before each move.
static void checked_rotation(const std::string& dir, const std::vector<std::string>& names) {
    const size_t n = names.size();
    const std::string temp = dir + "__TWK__TEMP__0";
    struct stat st;
    auto move = [&](const std::string& from, const std::string& to) {
        if (lstat(from.c_str(), &st) != 0 ||
            renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0)
            perror("rotation");
    };
    move(dir + names[n - 1], temp);
    for (size_t k = n - 1; k > 0; k--) move(dir + names[k - 1], dir + names[k]);
    move(temp, dir + names[0]);
}

static void set_new_names(const std::vector<std::string>& names, i32 shift) {
    const i32 n = (i32)names.size();
    for (i32 i = 0; i < n; i++) {
        const std::string& want = names[(size_t)((i + shift) % n)];
        StrBuf* s = &entry_list.items[i].new_name;
        strbuf_clear(s);
        strbuf_append(s, (i64)want.size(), want.data());
    }
}

static void run_apply_bench(benchmark::State& state, bool rotate) {
    const i32 n = (i32)state.range(0);
    BenchDir app_dir("apply"), floor_dir("floor"), journal_dir("journal"), cycle_dir("cycle");
    std::vector<std::string> names[2];
    for (i32 i = 0; i < n; i++) {
        names[0].push_back(bench_name("IMG", i));
        names[1].push_back(bench_name("Holiday", i));
    }
    bench_create_files(app_dir.path, names[0]);
    bench_create_files(floor_dir.path, names[0]);
    if (rotate) bench_create_files(cycle_dir.path, names[0]);
    std::vector<std::string> floor_paths[2];
    for (i32 i = 0; i < n; i++) {
        floor_paths[0].push_back(floor_dir.file(names[0][i]));
        floor_paths[1].push_back(floor_dir.file(names[1][i]));
    }

    bench_start_app(1920, 1080);
    journal_reset_memory();
    journal_set_folder(Str{(i64)journal_dir.path.size(), journal_dir.path.data()});
    bench_add_rows(app_dir.path, names[0]);
    for (i32 i = 0; i < n; i++) {
        std::string path = app_dir.file(names[0][i]);
        os_path_identity(Str{(i64)path.size(), path.data()}, &entry_list.items[i].file);
    }
    int target = 1;  // plain: the files alternate between the two sets of names
    i32 shift = 0;   // rotation: row i holds names[0][(i + shift) % n]
    f64 apply_total = 0, floor_total = 0, cycle_total = 0;
    bool renamed_all = true;
    for (auto _ : state) {
        if (rotate) set_new_names(names[0], ++shift);
        else set_new_names(names[target], 0);
        f64 t0 = bench_now();
        apply_changes();
        f64 t1 = bench_now();
        floor_pass(floor_paths[1 - target], floor_paths[target]);
        f64 t2 = bench_now();
        if (rotate) {
            checked_rotation(cycle_dir.path, names[0]);
            cycle_total += bench_now() - t2;
        }
        state.SetIterationTime(t1 - t0);
        apply_total += t1 - t0;
        floor_total += t2 - t1;
        renamed_all &= apply_last_failed == 0;
        for (i32 i = 0; i < n; i++) {
            const std::string& want = rotate ? names[0][(size_t)((i + shift) % n)] : names[target][(size_t)i];
            renamed_all &= std::string(entry_list.items[i].current_name.data) == want;
        }
        target = 1 - target;
    }
    if (!renamed_all || any_duplicate_name || any_file_exists) state.SkipWithError("Apply did not rename every file");
    f64 iterations = (f64)state.iterations();
    state.counters["apply_ms"] = apply_total / iterations * 1e3;
    state.counters["floor_ms"] = floor_total / iterations * 1e3;
    state.counters["ratio_to_floor"] = apply_total / floor_total;
    state.counters["goal_ratio"] = rotate ? 1.2 : 1.1;
    if (rotate) state.counters["checked_cycle_ratio"] = cycle_total / floor_total;
    journal_set_folder(Str{0, ""});
    bench_stop_app();
}

static void BM_ApplyOneFolder(benchmark::State& state) { run_apply_bench(state, false); }
static void BM_ApplyRotation(benchmark::State& state) { run_apply_bench(state, true); }

BENCHMARK(BM_ApplyOneFolder)
    ->Arg(bench_rows(10000))
    ->Arg(bench_rows(100000))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyRotation)->Arg(bench_rows(10000))->UseManualTime()->Unit(benchmark::kMillisecond);

// What Apply's safeguards cost on their own, for n files of one folder: the
// batch's checksum (CRC-32C over as many bytes as its batch has), taking and
// letting go of the journal's lock, and the after-move check (one identity
// per new name, spread over the workers in pieces of 256, as Apply does).
struct VerifyBench {
    const std::vector<std::string>* paths;
};

static void verify_bench_piece(void* context, i32 piece) {
    const VerifyBench* v = (const VerifyBench*)context;
    const PieceRange rows = os_piece_range(piece, (i32)v->paths->size(), 256);
    for (i32 i = rows.begin; i < rows.end; i++) {
        const std::string& p = (*v->paths)[(size_t)i];
        OsFileId id;
        benchmark::DoNotOptimize(os_path_identity(Str{(i64)p.size(), p.data()}, &id));
    }
}

static void BM_ApplySafeguards(benchmark::State& state) {
    const i32 n = (i32)state.range(0);
    BenchDir dir("parts"), journal_dir("journal");
    std::vector<std::string> names, paths;
    u64 batch_size = 48;
    for (i32 i = 0; i < n; i++) {
        names.push_back(bench_name("IMG", i));
        paths.push_back(dir.file(names.back()));
        batch_size += 36 + dir.path.size() + 2 * names.back().size() + 4;
    }
    bench_create_files(dir.path, names);
    std::string batch(batch_size, 'x');
    const std::string lock_path = journal_dir.file("journal.lock");
    VerifyBench verify = {&paths};
    f64 crc_total = 0, lock_total = 0, verify_total = 0;
    for (auto _ : state) {
        f64 t0 = bench_now();
        benchmark::DoNotOptimize(crc32c(0, batch.data(), (i64)batch.size()));
        f64 t1 = bench_now();
        i64 lock = os_lock_own_file(Str{(i64)lock_path.size(), lock_path.data()});
        os_unlock_own_file(lock);
        f64 t2 = bench_now();
        os_parallel_run(os_piece_count(n, 256), verify_bench_piece, &verify);
        f64 t3 = bench_now();
        crc_total += t1 - t0;
        lock_total += t2 - t1;
        verify_total += t3 - t2;
        state.SetIterationTime(t3 - t0);
    }
    f64 iterations = (f64)state.iterations();
    state.counters["checksum_ms"] = crc_total / iterations * 1e3;
    state.counters["lock_ms"] = lock_total / iterations * 1e3;
    state.counters["after_move_check_ms"] = verify_total / iterations * 1e3;
    state.counters["batch_mib"] = (f64)batch_size / (1024.0 * 1024.0);
}

BENCHMARK(BM_ApplySafeguards)
    ->Arg(bench_rows(10000))
    ->Arg(bench_rows(100000))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
