// filter_bench.cpp - switching the filter of the rows at a million rows, one
// in ten of them renamed and one in a hundred red, a caret in every row: the
// hidden rows park their carets, the view is built, the frame repaints.
#include <benchmark/benchmark.h>

#include "app/app.h"
#include "bench/bench_support.h"
#include "os/headless.h"
#include "paint/painters.h"
#include "rename/entries.h"
#include "rename/filter.h"
#include "ui/actions.h"
#include "ui/ui_state.h"

static void BM_SwitchFilter(benchmark::State& state) {
    const i32 n = (i32)state.range(0);
    bench_start_app(1920, 1080);
    std::vector<std::string> names;
    for (i32 i = 0; i < n; i++) names.push_back(bench_name("IMG", i));
    bench_add_rows("/home/user/photos/", names);
    for (i32 i = 0; i < n; i += 10) strbuf_append(&entry_list.items[i].new_name, 1, "x");
    for (i32 i = 0; i < n; i += 100) entry_list.items[i].flags |= ENTRY_DUPLICATE_NAME;
    bench_caret_in_every_row();
    u8 mode = FILTER_ALL;
    for (auto _ : state) {
        mode = (u8)((mode + 1) % FILTER_COUNT);
        // F7 through the event queue: the switch and the frame that paints it.
        headless_push_key(OS_KEY_F7, 1);
        app_loop_turn();
        state.PauseTiming();
        headless_push_key(OS_KEY_F7, 0);
        app_loop_turn();
        state.ResumeTiming();
    }
    if (row_filter.mode != mode) state.SkipWithError("F7 did not switch the filter");
    // The switch alone, without the frame.
    f64 t0 = bench_now();
    for (u8 k = 0; k < 2 * FILTER_COUNT; k++) filter_set((u8)(k % FILTER_COUNT));
    state.counters["switch_ms"] = (bench_now() - t0) / (2 * FILTER_COUNT) * 1e3;
    filter_choose(FILTER_CHANGING);
    if (shown_row_count() != (n + 9) / 10) state.SkipWithError("the view of the rows to rename is wrong");
    filter_choose(FILTER_ALL);
    if (entry_list.items[n - 1].selections.count != 1) state.SkipWithError("a hidden row lost its caret");
    state.counters["goal_ms"] = 16;
    bench_stop_app();
}
BENCHMARK(BM_SwitchFilter)->Arg(bench_rows(1000000))->Unit(benchmark::kMillisecond);
