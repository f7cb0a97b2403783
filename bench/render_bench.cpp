// render_bench.cpp - speed of the drawing primitives and of a full repaint.
//
// A frame repaints only its dirty rectangle, but a resize or focus change
// repaints the whole window, so the whole-window numbers are the ones that
// decide whether dragging a window edge stays smooth.
#include <benchmark/benchmark.h>

#include <string.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "paint/painters.h"
#include "rename/entries.h"
#include "render/bitmap.h"
#include "render/embedded_images.h"
#include "render/font.h"
#include "ui/editor.h"
#include "ui/elements.h"
#include "ui/layout.h"
#include "ui/ui_state.h"

namespace {

// Loads into globals behind a static flag, so the PNGs are decoded once per process, however many
// benchmarks call it and however often the library reruns one. Must run before anything that draws
// text.
void load_assets() {
    static bool loaded = false;
    if (loaded) return;
    loaded = true;
    image_from_png(&icon_sheet, Str{icon_sheet_png_size, (const char*)icon_sheet_png});
    ui_font = font_from_png(Str{plain_font_png_size, (const char*)plain_font_png}, 1.0f);
    editor_font = font_from_png(Str{outlined_font_png_size, (const char*)outlined_font_png}, -1.0f);
}

// The bitmap points into store's buffer and owns nothing: resizing store, or copying a Canvas,
// would leave a bitmap aimed at pixels that are not its own.
struct Canvas {
    std::vector<u32> store;
    Bitmap bitmap;
    Canvas(i32 w, i32 h) : store((size_t)w * h, 0xff555555) {
        memset(&bitmap, 0, sizeof bitmap);
        bitmap.width = w;
        bitmap.height = h;
        bitmap.pixels = store.data();
    }
};

void RenderFillWindow(benchmark::State& state) {
    Canvas c(1920, 1080);
    Rect all = {0, 0, 1920, 1080};
    for (auto _ : state) {
        draw_rect(&c.bitmap, all, all, 0xff373737);
        // Makes the pixels count as used, so the compiler cannot drop the drawing as dead work.
        benchmark::DoNotOptimize(c.store.data());
    }
    // One item is one pixel, 2,073,600 per pass, so the reported items per second are pixels per
    // second.
    state.SetItemsProcessed(state.iterations() * 1920 * 1080);
}
BENCHMARK(RenderFillWindow);

void RenderBlendWindow(benchmark::State& state) {
    Canvas c(1920, 1080);
    Rect all = {0, 0, 1920, 1080};
    for (auto _ : state) {
        // Nothing resets the canvas between passes, so each pass blends over the result of the
        // last.
        draw_rect_blended(&c.bitmap, all, all, 0x32ffffff);
        benchmark::DoNotOptimize(c.store.data());
    }
    state.SetItemsProcessed(state.iterations() * 1920 * 1080);
}
BENCHMARK(RenderBlendWindow);

void RenderTextFieldRow(benchmark::State& state) {
    load_assets();
    Canvas c(800, 18);
    const char* name = "A rather long file name with several words in it - 2026.tar.gz";
    Str text = {(i64)strlen(name), name};
    // Equal ends make the first an empty selection, a bare caret at 3; the second spans ten bytes,
    // 10 to 20.
    Selection sel[2] = {{3, 3}, {10, 20}};
    SelectionList list = {2, 2, sel};
    for (auto _ : state) {
        draw_text_field(&c.bitmap, text, &list, -1, -1, Rect{0, 0, 800, 18}, 0, 0, 5, 3, 1);
        benchmark::DoNotOptimize(c.store.data());
    }
}
BENCHMARK(RenderTextFieldRow);

// The whole program window with a full editor, as after a resize.
void RenderPaintWholeWindow(benchmark::State& state) {
    load_assets();
    app_state_reset();
    search_state_init();
    editor_state_reset();
    init_element_tree();
    const i32 w = (i32)state.range(0), h = (i32)state.range(1);
    OsWindow* window = os_window_create(w, h, Str{0, ""}, OS_WINDOW_BORDERLESS | OS_WINDOW_BACKBUFFER);
    if (!window) {
        state.SkipWithError("no window");
        return;
    }
    ui.window_rect = Rect{0, 0, w, h};
    layout_all(w, h);
    if (!entry_list.items) entry_list_init();
    // Tops the global list up to 200 instead of adding 200, so rows left from an earlier run do
    // not make this one paint a longer list.
    while (entry_list.count < 200) {
        FileEntry e;
        // Every field but the two names stays zero.
        memset(&e, 0, sizeof e);
        std::string n = "holiday_photo_" + std::to_string(entry_list.count) + ".jpg";
        e.current_name = strbuf_from_bytes((i64)n.size(), n.data());
        e.new_name = strbuf_from_bytes((i64)n.size(), n.data());
        array_push(&entry_list, sizeof(FileEntry), &e);
    }
    for (auto _ : state) {
        // Painting covers only the dirty area, so without this the passes after the first would
        // not measure a whole window.
        dirty_all();
        paint_window(window);
    }
}
// 375,000 pixels against 2,073,600, about 5.5 times as many, which shows how the cost grows with
// the window.
BENCHMARK(RenderPaintWholeWindow)->Args({750, 500})->Args({1920, 1080});

}  // namespace

// Defines main(), so a program can link only one file that has this line.
BENCHMARK_MAIN();
