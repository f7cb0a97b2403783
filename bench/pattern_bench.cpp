// pattern_bench.cpp - the regex search and the fill line at 100,000 rows, and
// the EXIF dates of 10,000 JPEG files against reading their first 64 KiB
// with cat.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "bench/bench_support.h"
#include "os/headless.h"
#include "paint/painters.h"
#include "rename/file_data.h"
#include "rename/fill.h"
#include "rename/pattern.h"
#include "rename/transforms.h"
#include "ui/fill_line.h"
#include "ui/ui_state.h"

static std::vector<std::string> herald_names(i32 n) {
    static const char* const days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::vector<std::string> names;
    char name[96];
    for (i32 i = 0; i < n; i++) {
        snprintf(name, sizeof name, "The_Daily_Herald_%s__%s_%02d__%04d_%d.jpg", days[i % 7], months[i % 12],
                 1 + i % 28, 1850 + i % 150, i);
        names.push_back(name);
    }
    return names;
}

static const char PATTERN[] = "^The_Daily_Herald_\\w+?__(\\w+?)_(\\d+)__(\\d+)_";

// Enter in the search field with a regex: every row gets its match and its
// groups, and the frame after it paints the selections.
static void BM_RegexSearch(benchmark::State& state) {
    const i32 n = (i32)state.range(0);
    bench_start_app(1920, 1080);
    bench_add_rows("/home/user/papers/", herald_names(n));
    ui.search_options = SEARCH_REGEX;
    const Str pattern = {(i64)sizeof PATTERN - 1, PATTERN};
    for (auto _ : state) {
        search_run(pattern, 0);
        app_loop_turn();
    }
    i32 selected = 0;
    for (i32 i = 0; i < entry_list.count; i++) selected += entry_list.items[i].selections.count == 1;
    if (selected != n || match_table.row_count != n) state.SkipWithError("not every row got its match");
    state.counters["goal_ms"] = 50;
    bench_stop_app();
}
BENCHMARK(BM_RegexSearch)->Arg(bench_rows(100000))->Unit(benchmark::kMillisecond);

// Enter in the search field with a plain text that every one of a million
// names holds once: each row's match becomes its selection, and the frame paints.
static void BM_SearchEnter(benchmark::State& state) {
    const i32 n = (i32)state.range(0);
    bench_start_app(1920, 1080);
    bench_add_rows("/home/user/papers/", herald_names(n));
    ui.search_options = 0;
    const char text[] = "Herald";
    for (auto _ : state) {
        search_run(Str{(i64)sizeof text - 1, text}, 0);
        app_loop_turn();
    }
    for (i32 i = 0; i < entry_list.count; i++) {
        const FileEntry& e = entry_list.items[i];
        if (e.selections.count != 1 || e.selections.items[0].anchor != 10 || e.selections.items[0].caret != 16) {
            state.SkipWithError("not every row got its match");
            break;
        }
    }
    state.counters["goal_ms"] = 16;
    bench_stop_app();
}
BENCHMARK(BM_SearchEnter)->Arg(bench_rows(1000000))->Unit(benchmark::kMillisecond);

// One character typed at the end of a template with a counter, groups and
// case escapes, the selections made by the regex above: the template is
// parsed, the selections counted, and the preview of the visible rows painted.
static void BM_TemplateKeystroke(benchmark::State& state) {
    const i32 n = (i32)state.range(0);
    bench_start_app(1920, 1080);
    bench_add_rows("/home/user/papers/", herald_names(n));
    ui.search_options = SEARCH_REGEX;
    search_run(Str{(i64)sizeof PATTERN - 1, PATTERN}, 0);
    template_line_toggle();
    const char* tpl = "{n:1:1:6} $3-\\U$1\\E-$2 The Daily Herald";
    for (const char* c = tpl; *c; c++) headless_push_char((u8)*c);
    app_loop_turn();
    if (!template_preview_active()) state.SkipWithError("the template did not parse");
    for (auto _ : state) {
        headless_push_char('x');
        app_loop_turn();
        state.PauseTiming();
        headless_push_key(OS_KEY_BACKSPACE, 1);
        app_loop_turn();
        headless_push_key(OS_KEY_BACKSPACE, 0);
        app_loop_turn();
        state.ResumeTiming();
    }
    StrBuf name = {0, nullptr, 0};
    SelectionList sels = {0, 0, nullptr};
    fill_row_text(n - 1, &name, &sels);
    char want[96];
    snprintf(want, sizeof want, "%06d ", n);
    if (name.len < 7 || memcmp(name.data, want, 7) != 0) state.SkipWithError("the preview is not the template's");
    strbuf_free(&name);
    selection_list_free(&sels);
    state.counters["goal_ms"] = 16;
    bench_stop_app();
}
BENCHMARK(BM_TemplateKeystroke)->Arg(bench_rows(100000))->Unit(benchmark::kMillisecond);

// A JPEG of exactly `size` bytes: the EXIF block near the start (as cameras
// write it), then a comment that fills it up.
static std::string jpeg_file(i32 i, size_t size) {
    std::string t = "II*";
    t += '\0';
    auto u16v = [&](u32 v) { t += (char)v, t += (char)(v >> 8); };
    auto u32v = [&](u32 v) { t += (char)v, t += (char)(v >> 8), t += (char)(v >> 16), t += (char)(v >> 24); };
    u32v(8);
    u16v(1), u16v(0x8769), u16v(4), u32v(1), u32v(26), u32v(0);
    char date[24];
    snprintf(date, sizeof date, "20%02d:%02d:%02d 10:11:12", i % 30, 1 + i % 12, 1 + i % 28);
    u16v(1), u16v(0x9003), u16v(2), u32v(20), u32v(44), u32v(0);
    t += std::string(date, 19) + '\0';
    std::string j = "\xFF\xD8\xFF\xE1";
    j += (char)((t.size() + 8) >> 8), j += (char)(t.size() + 8);
    j += std::string("Exif\0\0", 6) + t;
    while (j.size() + 4 < size) {
        size_t n = size - j.size() - 4;
        if (n > 60000) n = 60000;
        j += "\xFF\xFE", j += (char)((n + 2) >> 8), j += (char)(n + 2), j += std::string(n, 'x');
    }
    j.resize(size - 2, 'x');
    return j + "\xFF\xD9";
}

// The EXIF dates of every row's file, read on the worker threads, against
// `cat` reading the first 64 KiB of each file (the files are 64 KiB, so cat
// reads all of each). Both read from the page cache: the files were just
// written, and each side runs once untimed first.
static void BM_ExifDates(benchmark::State& state) {
    const i32 n = (i32)state.range(0);
    BenchDir dir("exif");
    std::vector<std::string> names;
    char name[32];
    for (i32 i = 0; i < n; i++) {
        snprintf(name, sizeof name, "DSC_%05d.jpg", i);
        names.push_back(name);
        FILE* f = fopen(dir.file(name).c_str(), "wb");
        const std::string bytes = jpeg_file(i, 64 * 1024);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    bench_start_app(1920, 1080);
    bench_add_rows(dir.path, names);
    bench_caret_in_every_row();
    const std::string cat = "cd '" + dir.path + "' && cat DSC_*.jpg > /dev/null";
    if (system(cat.c_str()) != 0) state.SkipWithError("cat failed");
    f64 read_total = 0, cat_total = 0;
    i64 rounds = 0;
    for (auto _ : state) {
        file_data_clear();
        f64 t0 = bench_now();
        file_data_load(true);
        f64 t1 = bench_now();
        if (system(cat.c_str()) != 0) state.SkipWithError("cat failed");
        f64 t2 = bench_now();
        state.SetIterationTime(t1 - t0);
        read_total += t1 - t0;
        cat_total += t2 - t1;
        rounds++;
    }
    i32 dated = 0;
    for (i32 i = 0; i < entry_list.count; i++) {
        const FileFacts* f = file_data_of(entry_list.items[i].id);
        dated += f && f->has_exif_date;
    }
    if (dated != n) state.SkipWithError("not every file gave its date");
    state.counters["cat_64k_ms"] = cat_total / (f64)rounds * 1e3;
    state.counters["ratio_to_cat"] = read_total / cat_total;
    state.counters["goal_ratio"] = 2;
    bench_stop_app();
}
BENCHMARK(BM_ExifDates)->Arg(bench_rows(10000))->UseManualTime()->Unit(benchmark::kMillisecond);
