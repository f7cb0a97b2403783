// edit_bench.cpp - what a user waits for in a long list: one typed character
// with a caret in every row (text field edit, duplicate check, repaint of the
// new-name column), also in names of mixed scripts, UPPER CASE over mixed
// scripts, a sort toggle, and full
// repaints of a small and a 4K window.
#include <benchmark/benchmark.h>

#include <string.h>
#include <strings.h>

#include <algorithm>
#include <chrono>
#include <random>

#include "app/app.h"
#include "base/unicode.h"
#include "bench/bench_support.h"
#include "os/headless.h"
#include "paint/painters.h"
#include "rename/changes.h"
#include "rename/entries.h"
#include "rename/sort.h"
#include "rename/transforms.h"
#include "rename/validate.h"
#include "ui/actions.h"
#include "ui/chrome.h"
#include "ui/editor.h"
#include "ui/elements.h"
#include "ui/ui_state.h"

static std::vector<std::string> photo_names(i32 n, const char* prefix) {
    std::vector<std::string> names;
    for (i32 i = 0; i < n; i++) names.push_back(bench_name(prefix, i));
    return names;
}

// The timed rounds of a keystroke: the character through the event queue
// and its loop turn, then, outside the timing, one Backspace that takes it
// out again, so that every round types into the same names.
static void type_rounds(benchmark::State& state, u32 code) {
    for (auto _ : state) {
        headless_push_char(code);
        app_loop_turn();
        state.PauseTiming();
        headless_push_key(OS_KEY_BACKSPACE, 1);
        app_loop_turn();
        headless_push_key(OS_KEY_BACKSPACE, 0);
        app_loop_turn();
        state.ResumeTiming();
    }
}

static void BM_TypeCharacter(benchmark::State& state) {
    const i32 n = (i32)state.range(0);
    bench_start_app(1920, 1080);
    bench_add_rows("/home/user/photos/", photo_names(n, "IMG"));
    bench_caret_in_every_row();
    dirty_all();
    paint_window(ui.main_window);
    type_rounds(state, 'x');
    // The duplicate check's share of a keystroke.
    f64 t0 = bench_now();
    for (int k = 0; k < 10; k++) check_duplicate_names();
    state.counters["duplicate_check_ms"] = (bench_now() - t0) / 10 * 1e3;
    // The count of rows Apply would rename, counted afresh (the frame takes
    // the count the duplicate check keeps).
    t0 = bench_now();
    i32 changed = 0;
    for (int k = 0; k < 10; k++) changed += count_changed_rows(&entry_list);
    state.counters["rename_count_ms"] = (bench_now() - t0) / 10 * 1e3;
    benchmark::DoNotOptimize(changed);
    headless_push_char('x');
    app_loop_turn();
    // The caret stands behind the character it typed (in front of the
    // extension while the extensions are locked).
    const FileEntry& last = entry_list.items[n - 1];
    const i32 caret = last.selections.count == 1 ? last.selections.items[0].caret : 0;
    if (caret < 1 || last.new_name.data[caret - 1] != 'x' || any_duplicate_name)
        state.SkipWithError("the character did not reach every row");
    // One frame at 60 Hz for a million rows; a tenth of the list, a fifth of that.
    state.counters["goal_ms"] = n >= bench_rows(1000000) ? 16 : 3;
    bench_stop_app();
}
BENCHMARK(BM_TypeCharacter)
    ->Arg(bench_rows(10000))
    ->Arg(bench_rows(100000))
    ->Arg(bench_rows(1000000))
    ->Unit(benchmark::kMillisecond);

// One typed character with a caret in one row of a million (the duplicate
// check looks at that row again, not at every row), through the event queue,
// the text field and the frame.
static void BM_TypeCharacterOneRow(benchmark::State& state) {
    const i32 n = (i32)state.range(0);
    bench_start_app(1920, 1080);
    bench_add_rows("/home/user/photos/", photo_names(n, "IMG"));
    bench_caret_in_every_row();
    for (i32 i = 0; i + 1 < n; i++) entry_list.items[i].selections.count = 0;
    check_duplicate_names();
    dirty_all();
    paint_window(ui.main_window);
    type_rounds(state, 'x');
    headless_push_char('x');
    app_loop_turn();
    const FileEntry& last = entry_list.items[n - 1];
    const i32 caret = last.selections.count == 1 ? last.selections.items[0].caret : 0;
    const std::string first = bench_name("IMG", 0);
    if (caret < 1 || last.new_name.data[caret - 1] != 'x' || any_duplicate_name ||
        std::string(entry_list.items[0].new_name.data, (size_t)entry_list.items[0].new_name.len) != first)
        state.SkipWithError("the character did not reach the row, or reached others");
    state.counters["goal_ms"] = 16;
    bench_stop_app();
}
BENCHMARK(BM_TypeCharacterOneRow)->Arg(bench_rows(1000000))->Unit(benchmark::kMillisecond);

// Names in several scripts, one in five with a Latin-1 byte that is not UTF-8.
static std::vector<std::string> mixed_script_names(i32 n) {
    const char* prefixes[] = {
        "caf\xC3\xA9_cr\xC3\xA8me",                          // café_crème
        "\xD0\xA4\xD0\xBE\xD1\x82\xD0\xBE",                  // Фото
        "\xE5\x86\x99\xE7\x9C\x9F\xE3\x81\xAE\xE6\x97\x85",  // 写真の旅, wide
        "Stra\xC3\x9F"
        "e",               // Straße
        "caf\xE9_latin1",  // invalid UTF-8
    };
    std::vector<std::string> names;
    for (i32 i = 0; i < n; i++) names.push_back(bench_name(prefixes[i % 5], i));
    return names;
}

// One typed "é" with a caret in every row of names in mixed scripts, then
// the two bytes taken out again by one Backspace; the new-name column that
// repaints is full of glyphs beyond ASCII, wide ones and boxes among them.
static void BM_TypeCharacterMixedScripts(benchmark::State& state) {
    const i32 n = (i32)state.range(0);
    bench_start_app(1920, 1080);
    bench_add_rows("/home/user/photos/", mixed_script_names(n));
    // A caret in every row where typing may go: before the extension while it is locked.
    for (i32 i = 0; i < entry_list.count; i++) {
        FileEntry* e = &entry_list.items[i];
        e->selections.count = 0;
        Selection s = {edit_limit(&e->new_name), edit_limit(&e->new_name)};
        entry_add_selection(e, s);
    }
    dirty_all();
    paint_window(ui.main_window);
    type_rounds(state, 0xE9);
    // Backspace took both bytes of each "é": the names are as they were.
    std::vector<std::string> names = mixed_script_names(n);
    for (i32 i = 0; i < n; i++) {
        const StrBuf& name = entry_list.items[i].new_name;
        if (std::string(name.data, (size_t)name.len) != names[(size_t)i]) {
            state.SkipWithError("Backspace did not take back the typed character");
            break;
        }
    }
    headless_push_char(0xE9);
    app_loop_turn();
    for (i32 i = 0; i < n; i++) {
        const StrBuf& name = entry_list.items[i].new_name;
        const i32 at = edit_limit(&name) - 2;
        if (at < 0 || memcmp(name.data + at, "\xC3\xA9", 2) != 0 || name.len != (i64)names[(size_t)i].size() + 2) {
            state.SkipWithError("the character did not reach every row");
            break;
        }
    }
    if (any_duplicate_name) state.SkipWithError("names became duplicates");
    state.counters["goal_ms"] = 3;
    bench_stop_app();
}
BENCHMARK(BM_TypeCharacterMixedScripts)->Arg(bench_rows(100000))->Unit(benchmark::kMillisecond);

// UPPER CASE with the stem of every row of mixed-script names selected, as
// the button does it: the history step, the mapping (ß grows to SS, the
// invalid bytes stay), the duplicate check and the repaint. The names are put
// back outside the timing.
static void BM_UpperCaseMixedScripts(benchmark::State& state) {
    const i32 n = (i32)state.range(0);
    bench_start_app(1920, 1080);
    const std::vector<std::string> names = mixed_script_names(n);
    bench_add_rows("/home/user/photos/", names);
    auto select_stems = [&]() {
        for (i32 i = 0; i < entry_list.count; i++) {
            FileEntry* e = &entry_list.items[i];
            e->selections.count = 0;
            Selection s = {0, edit_limit(&e->new_name)};
            entry_add_selection(e, s);
        }
    };
    select_stems();
    dirty_all();
    paint_window(ui.main_window);
    f64 transform_s = 0;
    i64 rounds = 0;
    for (auto _ : state) {
        ui.hovered_element = SLOT_BUTTON_UPPERCASE;
        element_action(SLOT_BUTTON_UPPERCASE, ELEMENT_RELEASE);
        paint_window(ui.main_window);
        state.PauseTiming();
        for (i32 i = 0; i < n; i++) {
            StrBuf* name = &entry_list.items[i].new_name;
            strbuf_clear(name);
            strbuf_append(name, (i64)names[(size_t)i].size(), names[(size_t)i].data());
        }
        select_stems();
        // The mapping alone, for the counter.
        f64 t0 = bench_now();
        transform_uppercase();
        transform_s += bench_now() - t0;
        rounds++;
        for (i32 i = 0; i < n; i++) {
            StrBuf* name = &entry_list.items[i].new_name;
            strbuf_clear(name);
            strbuf_append(name, (i64)names[(size_t)i].size(), names[(size_t)i].data());
        }
        select_stems();
        state.ResumeTiming();
    }
    ui.hovered_element = SLOT_BUTTON_UPPERCASE;
    element_action(SLOT_BUTTON_UPPERCASE, ELEMENT_RELEASE);
    // Each stem upper-cased, the selection on it, the extension as it was.
    for (i32 i = 0; i < n; i++) {
        const std::string& old = names[(size_t)i];
        const size_t dot = old.rfind('.');
        std::string want(3 * old.size() + 1, '\0');
        want.resize((size_t)utf8_case(old.data(), (i64)dot, UNICODE_UPPER, &want[0], (i64)want.size(), nullptr));
        const i64 stem = (i64)want.size();
        want += old.substr(dot);
        const FileEntry& e = entry_list.items[i];
        if (std::string(e.new_name.data, (size_t)e.new_name.len) != want || e.selections.count != 1 ||
            e.selections.items[0].caret != stem) {
            state.SkipWithError("a row was not upper-cased as it should be");
            break;
        }
    }
    state.counters["transform_ms"] = rounds ? transform_s / (f64)rounds * 1e3 : 0;
    state.counters["goal_ms"] = 16;
    bench_stop_app();
}
BENCHMARK(BM_UpperCaseMixedScripts)->Arg(bench_rows(100000))->Unit(benchmark::kMillisecond);

static bool ordered_by(u8 mode) {
    for (i32 i = 0; i + 1 < entry_list.count; i++) {
        const StrBuf& a = mode == SORT_OLD_NAME ? entry_list.items[i].current_name : entry_list.items[i].new_name;
        const StrBuf& b =
            mode == SORT_OLD_NAME ? entry_list.items[i + 1].current_name : entry_list.items[i + 1].new_name;
        if (strcasecmp(a.data, b.data) > 0) return false;  // the names are plain ASCII
    }
    return true;
}

static void BM_SortToggle(benchmark::State& state) {
    const i32 n = (i32)state.range(0);
    bench_start_app(1920, 1080);
    // Old and new names in unrelated orders, so every toggle moves every row.
    std::vector<std::string> names = photo_names(n, "IMG");
    std::mt19937 rng(1);
    std::shuffle(names.begin(), names.end(), rng);
    bench_add_rows("/home/user/photos/", names);
    std::vector<i32> order(n);
    for (i32 i = 0; i < n; i++) order[i] = i;
    std::shuffle(order.begin(), order.end(), rng);
    for (i32 i = 0; i < n; i++) {
        std::string fresh = bench_name("Trip", order[i]);
        StrBuf* s = &entry_list.items[i].new_name;
        strbuf_clear(s);
        strbuf_append(s, (i64)fresh.size(), fresh.data());
    }
    // The duplicate check's tables, as a drop leaves them: each sort has them follow the rows.
    check_duplicate_names();
    // A click on a sort toggle: the sort, then the repaint of the editor it marks.
    sort_toggle_clicked(SORT_OLD_NAME);
    paint_window(ui.main_window);
    for (auto _ : state) {
        sort_toggle_clicked(sort_mode == SORT_OLD_NAME ? SORT_NEW_NAME : SORT_OLD_NAME);
        paint_window(ui.main_window);
        ui.dirty_rect = Rect{0, 0, 0, 0};
    }
    if (!ordered_by(sort_mode)) state.SkipWithError("rows out of order");
    state.counters["goal_ms"] = 50;
    bench_stop_app();
}
BENCHMARK(BM_SortToggle)->Arg(bench_rows(100000))->Arg(bench_rows(1000000))->Unit(benchmark::kMillisecond);

// "Select extensions" through its button at a million rows with a caret in
// every row: the history step, every row's extension selected, the repaint.
// The carets go back outside the timing.
static void BM_SelectExtensions(benchmark::State& state) {
    const i32 n = (i32)state.range(0);
    bench_start_app(1920, 1080);
    bench_add_rows("/home/user/photos/", photo_names(n, "IMG"));
    lock_extensions = 0;
    bench_caret_in_every_row();
    dirty_all();
    paint_window(ui.main_window);
    for (auto _ : state) {
        ui.hovered_element = SLOT_BUTTON_SELECT_EXTENSIONS;
        element_action(SLOT_BUTTON_SELECT_EXTENSIONS, ELEMENT_RELEASE);
        paint_window(ui.main_window);
        state.PauseTiming();
        bench_caret_in_every_row();
        state.ResumeTiming();
    }
    ui.hovered_element = SLOT_BUTTON_SELECT_EXTENSIONS;
    element_action(SLOT_BUTTON_SELECT_EXTENSIONS, ELEMENT_RELEASE);
    for (i32 i = 0; i < n; i++) {
        const FileEntry& e = entry_list.items[i];
        const i32 dot = extension_limit(&e.new_name);
        if (e.selections.count != 1 || e.selections.items[0].anchor != dot + 1 ||
            e.selections.items[0].caret != (i32)e.new_name.len) {
            state.SkipWithError("a row's extension was not selected");
            break;
        }
    }
    state.counters["goal_ms"] = 16;
    bench_stop_app();
}
BENCHMARK(BM_SelectExtensions)->Arg(bench_rows(1000000))->Unit(benchmark::kMillisecond);

// A full list scrolled to its middle, carets in every row, some rows red.
static void BM_FullRepaint(benchmark::State& state) {
    const i32 w = (i32)state.range(0), h = (i32)state.range(1);
    const i32 n = bench_rows(100000);
    bench_start_app(w, h);
    if (w != 750 || h != 500) set_window_mode(WINDOW_MODE_FULLSCREEN);
    std::vector<std::string> names = photo_names(n, "IMG");
    for (i32 i = 0; i < n; i += 7) names[i] = names[i - (i > 0 ? 1 : 0)];  // duplicates: red rows
    bench_add_rows("/home/user/photos/", names);
    bench_caret_in_every_row();
    check_duplicate_names();
    i32 visible = element_table[SLOT_EDITOR].rect.h - 2;
    view.scroll_y = std::max(0, (n * ROW_HEIGHT - visible) / 2);
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        dirty_all();
        paint_window(ui.main_window);
    }
    const double frame_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
        (double)std::max<benchmark::IterationCount>(1, state.iterations());
    if (ui.main_window->backbuffer.width != w || ui.main_window->backbuffer.height != h)
        state.SkipWithError("the window does not have the wanted size");
    // The headless backend presents by copying the whole frame to its screen
    // (X11 hands the shared block to the server without a copy): its share of
    // the figure, measured alone.
    const i32 presents = 20;
    auto t0 = std::chrono::steady_clock::now();
    for (i32 i = 0; i < presents; i++) os_backbuffer_present(ui.main_window, Rect{0, 0, w, h});
    auto t1 = std::chrono::steady_clock::now();
    const double present_ms = std::chrono::duration<double, std::milli>(t1 - t0).count() / presents;
    state.counters["present_ms"] = present_ms;
    state.counters["paint_ms"] = frame_ms - present_ms;
    state.counters["goal_ms"] = w == 750 ? 1 : 8;
    bench_stop_app();
}
BENCHMARK(BM_FullRepaint)->Args({750, 500})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
