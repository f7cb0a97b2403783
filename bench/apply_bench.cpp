// apply_bench.cpp - "Apply changes" on the files of one folder, journal
// included, against a floor timed in the same run over another folder of as
// many files on the same file system.
//
// Three kinds of batch: plain renames (every file to a name no file has),
// against the one-pass floor (one renameat2(RENAME_NOREPLACE) per file); a
// rotation of all names by one (one cycle as long as the list) and swaps of
// neighbours' names (cycles of two), which Apply goes round by trades of
// names, against the exchange floor (one renameat2(RENAME_EXCHANGE) per
// trade: n - 1 for the rotation, n / 2 for the swaps). The floors name files
// by their whole paths, as a program given paths does. The rows know their
// files' identities and how their folder compares names, as after a drop. Each runs on /tmp and on a tmpfs.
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

enum { BATCH_PLAIN = 0, BATCH_ROTATION = 1, BATCH_PAIR_SWAPS = 2 };

static void floor_pass(const std::vector<std::string>& from, const std::vector<std::string>& to) {
    for (size_t i = 0; i < from.size(); i++)
        if (renameat2(AT_FDCWD, from[i].c_str(), AT_FDCWD, to[i].c_str(), RENAME_NOREPLACE) != 0) perror("floor");
}

// The trades that rotate the names by one (the first file's name goes round)
// or swap each pair of neighbours.
static void exchange_floor(const std::vector<std::string>& paths, int kind) {
    auto exchange = [](const std::string& a, const std::string& b) {
        if (renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) != 0) perror("exchange floor");
    };
    if (kind == BATCH_ROTATION)
        for (size_t k = 1; k < paths.size(); k++) exchange(paths[0], paths[k]);
    else
        for (size_t k = 0; k + 1 < paths.size(); k += 2) exchange(paths[k], paths[k + 1]);
}

// The name row i wants: names[(i + shift) % n], or its neighbour's.
static size_t wanted_index(i32 i, i32 n, i32 shift, int kind) {
    if (kind == BATCH_PAIR_SWAPS) return (size_t)(shift % 2 == 0 || (i ^ 1) >= n ? i : i ^ 1);
    return (size_t)((i + shift) % n);
}

static void set_new_names(const std::vector<std::string>& names, i32 shift, int kind) {
    const i32 n = (i32)names.size();
    for (i32 i = 0; i < n; i++) {
        const std::string& want = names[wanted_index(i, n, shift, kind)];
        StrBuf* s = &entry_list.items[i].new_name;
        strbuf_clear(s);
        strbuf_append(s, (i64)want.size(), want.data());
    }
}

static void run_apply_bench(benchmark::State& state, int kind) {
    const i32 n = (i32)state.range(0);
    const char* root = bench_fs_root(state.range(1));
    if (!root) {
        state.SkipWithError("no tmpfs at /dev/shm");
        for (auto _ : state) {}
        return;
    }
    BenchDir app_dir("apply", root), floor_dir("floor", root), journal_dir("journal", root);
    std::vector<std::string> names[2];
    for (i32 i = 0; i < n; i++) {
        names[0].push_back(bench_name("IMG", i));
        names[1].push_back(bench_name("Holiday", i));
    }
    bench_create_files(app_dir.path, names[0]);
    bench_create_files(floor_dir.path, names[0]);
    std::vector<std::string> floor_paths[2];
    for (i32 i = 0; i < n; i++) {
        floor_paths[0].push_back(floor_dir.file(names[0][i]));
        floor_paths[1].push_back(floor_dir.file(names[1][i]));
    }

    bench_start_app(1920, 1080);
    journal_reset_memory();
    journal_set_folder(Str{(i64)journal_dir.path.size(), journal_dir.path.data()});
    bench_add_rows(app_dir.path, names[0]);
    // What a drop learns of the folder: how it compares names.
    const u8 fold = os_folder_name_rules(Str{(i64)app_dir.path.size(), app_dir.path.data()},
                                         Str{(i64)names[0][0].size(), names[0][0].data()}) &
                    OS_NAMES_FOLD_CASE;
    for (i32 i = 0; i < n; i++) {
        std::string path = app_dir.file(names[0][i]);
        os_path_identity(Str{(i64)path.size(), path.data()}, &entry_list.items[i].file);
        entry_set_folder_rules(&entry_list.items[i], fold == 0, 0, fold);
    }
    int target = 1;  // plain: the files alternate between the two sets of names
    i32 shift = 0;   // trades: row i holds names[0][wanted_index(i, n, shift)]
    f64 apply_total = 0, floor_total = 0;
    bool renamed_all = true;
    for (auto _ : state) {
        if (kind == BATCH_PLAIN) set_new_names(names[target], 0, kind);
        else set_new_names(names[0], ++shift, kind);
        f64 t0 = bench_now();
        apply_changes();
        f64 t1 = bench_now();
        if (kind == BATCH_PLAIN) floor_pass(floor_paths[1 - target], floor_paths[target]);
        else exchange_floor(floor_paths[0], kind);
        f64 t2 = bench_now();
        state.SetIterationTime(t1 - t0);
        apply_total += t1 - t0;
        floor_total += t2 - t1;
        renamed_all &= apply_last_failed == 0;
        for (i32 i = 0; i < n; i++) {
            const std::string& want =
                kind == BATCH_PLAIN ? names[target][(size_t)i] : names[0][wanted_index(i, n, shift, kind)];
            renamed_all &= std::string(entry_list.items[i].current_name.data) == want;
        }
        target = 1 - target;
    }
    if (!renamed_all || any_duplicate_name || any_file_exists) state.SkipWithError("Apply did not rename every file");
    f64 iterations = (f64)state.iterations();
    state.counters["apply_ms"] = apply_total / iterations * 1e3;
    state.counters["floor_ms"] = floor_total / iterations * 1e3;
    state.counters["ratio_to_floor"] = apply_total / floor_total;
    state.counters["goal_ratio"] = kind == BATCH_PLAIN ? 1.05 : 1.15;
    journal_set_folder(Str{0, ""});
    bench_stop_app();
}

static void BM_ApplyOneFolder(benchmark::State& state) { run_apply_bench(state, BATCH_PLAIN); }
static void BM_ApplyRotation(benchmark::State& state) { run_apply_bench(state, BATCH_ROTATION); }
static void BM_ApplyPairSwaps(benchmark::State& state) { run_apply_bench(state, BATCH_PAIR_SWAPS); }

// Arguments: rows, file system (BENCH_FS_).
static void apply_sizes(benchmark::internal::Benchmark* b, bool large) {
    for (i64 fs : {BENCH_FS_TMP, BENCH_FS_TMPFS}) {
        b->Args({bench_rows(10000), fs});
        if (large && !bench_small()) b->Args({bench_rows(100000), fs});
    }
    b->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ApplyOneFolder)->Apply([](benchmark::internal::Benchmark* b) { apply_sizes(b, true); });
BENCHMARK(BM_ApplyRotation)->Apply([](benchmark::internal::Benchmark* b) { apply_sizes(b, false); });
BENCHMARK(BM_ApplyPairSwaps)->Apply([](benchmark::internal::Benchmark* b) { apply_sizes(b, false); });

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
