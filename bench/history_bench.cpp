// history_bench.cpp - undo and redo with a caret in every row of a long list:
// Ctrl+Z and Ctrl+Y of one keystroke through the event queue, the history and
// the frame that repaints, and the memory the history holds per row.
#include <benchmark/benchmark.h>

#include "app/app.h"
#include "bench/bench_support.h"
#include "os/headless.h"
#include "paint/painters.h"
#include "rename/entries.h"
#include "rename/history.h"
#include "rename/transforms.h"
#include "ui/ui_state.h"

static std::vector<std::string> photo_names(i32 n) {
    std::vector<std::string> names;
    for (i32 i = 0; i < n; i++) names.push_back(bench_name("IMG", i));
    return names;
}

// A key with Ctrl held, as the event queue delivers it; returns the seconds
// the loop turn that handles the key takes.
static f64 ctrl_key(u16 key) {
    headless_push_key(OS_KEY_CONTROL, 1);
    app_loop_turn();
    headless_push_key(key, 1);
    f64 t0 = bench_now();
    app_loop_turn();
    f64 t = bench_now() - t0;
    headless_push_key(key, 0);
    headless_push_key(OS_KEY_CONTROL, 0);
    app_loop_turn();
    return t;
}

static bool last_row_ends_with_x() {
    const StrBuf& last = entry_list.items[entry_list.count - 1].new_name;
    return last.len > 0 && last.data[last.len - 1] == 'x';
}

// One iteration: Ctrl+Z of a typed character in every row, then Ctrl+Y.
static void BM_UndoRedoKeystroke(benchmark::State& state) {
    const i32 n = (i32)state.range(0);
    bench_start_app(1920, 1080);
    bench_add_rows("/home/user/photos/", photo_names(n));
    lock_extensions = 0;  // the carets at the ends of the names are where a user puts them
    bench_caret_in_every_row();
    dirty_all();
    paint_window(ui.main_window);
    headless_push_char('x');
    app_loop_turn();
    f64 undo_s = 0, redo_s = 0;
    i64 rounds = 0;
    bool right = true;
    for (auto _ : state) {
        undo_s += ctrl_key((u16)(OS_KEY_A + ('Z' - 'A')));
        right = right && !last_row_ends_with_x();
        redo_s += ctrl_key((u16)(OS_KEY_A + ('Y' - 'A')));
        right = right && last_row_ends_with_x();
        rounds++;
    }
    if (!right || history_undo_count() != 1) state.SkipWithError("undo or redo did not reach every row");
    state.counters["undo_ms"] = undo_s / (f64)rounds * 1e3;
    state.counters["redo_ms"] = redo_s / (f64)rounds * 1e3;
    state.counters["goal_ms"] = 16;
    bench_stop_app();
}
BENCHMARK(BM_UndoRedoKeystroke)
    ->Arg(bench_rows(100000))
    ->Arg(bench_rows(1000000))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The history's memory for 100 keystrokes with a caret in every row: typed in
// one run (one step, as editors merge typing), and each after a caret move
// (100 steps). One iteration is the 100 keystrokes and the 100 undos.
static void BM_HistoryMemoryPerRow(benchmark::State& state) {
    const i32 n = (i32)state.range(0);
    const bool separate = state.range(1) != 0;
    bench_start_app(1920, 1080);
    bench_add_rows("/home/user/photos/", photo_names(n));
    lock_extensions = 0;  // the carets at the ends of the names are where a user puts them
    bench_caret_in_every_row();
    dirty_all();
    paint_window(ui.main_window);
    f64 bytes = 0;
    bool right = true;
    // What 100 steps hold, not what the limit lets them keep.
    const i64 saved_limit = history_limit_bytes;
    history_limit_bytes = (i64)1 << 40;
    for (auto _ : state) {
        for (int k = 0; k < 100; k++) {
            if (separate) {  // Left then Right: the same caret, but a new step
                headless_push_key(OS_KEY_LEFT, 1);
                headless_push_key(OS_KEY_LEFT, 0);
                headless_push_key(OS_KEY_RIGHT, 1);
                headless_push_key(OS_KEY_RIGHT, 0);
            }
            headless_push_char('x');
            app_loop_turn();
        }
        bytes = (f64)history_bytes();
        right = right && history_undo_count() == (separate ? 100 : 1) && last_row_ends_with_x();
        state.PauseTiming();
        for (int k = 0; k < (separate ? 100 : 1); k++) ctrl_key((u16)(OS_KEY_A + ('Z' - 'A')));
        right = right && !last_row_ends_with_x();
        history_clear();
        state.ResumeTiming();
    }
    history_limit_bytes = saved_limit;
    if (!right) state.SkipWithError("the keystrokes did not reach every row or did not go back");
    state.counters["history_bytes_per_row"] = bytes / n;
    bench_stop_app();
}
BENCHMARK(BM_HistoryMemoryPerRow)
    ->Args({bench_rows(100000), 0})
    ->Args({bench_rows(100000), 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
