// painters.cpp - the painting pass: repaints dirty_rect of the back buffer
// element by element, then presents it.
//
// Nothing is retained between frames: each painter draws its element
// completely from its rectangle and the current state. Every drawing is
// clipped to dirty_rect, which is also kept inside the back buffer so that a
// stale rectangle can never write past the pixels.
#include "paint/painters.h"

#include <string.h>

#include "base/tuning.h"
#include "base/utf8.h"
#include "rename/sort.h"
#include "rename/transforms.h"
#include "render/bitmap.h"
#include "render/font.h"
#include "render/text_columns.h"
#include "rename/apply.h"
#include "rename/exif.h"
#include "rename/file_data.h"
#include "rename/fill.h"
#include "rename/companions.h"
#include "rename/filter.h"
#include "rename/format.h"
#include "rename/messages.h"
#include "rename/name_rules.h"
#include "rename/pattern.h"
#include "rename/progress.h"
#include "rename/validate.h"
#include "ui/commands.h"
#include "ui/editor.h"
#include "ui/elements.h"
#include "ui/fill_line.h"
#include "ui/layout.h"
#include "ui/ui_state.h"
#include "ui/work.h"

enum : u32 {
    COLOR_TOGGLE_EDGE = 0xff373737,
    COLOR_GROUP_BOX = 0xff878787,
    COLOR_SEARCH_FILL = 0xff414141,
    COLOR_SEARCH_FILL_HOVERED = 0xff505050,
    COLOR_SEARCH_EDGE = 0xff000000,
    COLOR_FIELD_ERROR = 0xffd23c3c,  // the edge of a field whose pattern or template is wrong
    COLOR_CHECKBOX_FILL = 0xff505050,
    COLOR_CHECKBOX_FILL_HOVERED = 0xff646464,
    COLOR_PALETTE_FILL = 0xff373737,
    COLOR_PALETTE_CHOICE = 0xff5f5f5f,
};

struct BevelColors {
    Color fill, fill_hovered, light, dark;
};

static const BevelColors BEVEL_GREY = {0xff737373, 0xff878787, 0xffafafaf, 0xff0a0a0a};
static const BevelColors BEVEL_RED = {0xffc36969, 0xffd77d7d, 0xfff0a5a5, 0xff5a0505};
static const BevelColors BEVEL_YELLOW = {0xffa59137, 0xffb9a550, 0xffdcc87d, 0xff371e05};
static const BevelColors BEVEL_GREEN = {0xff419b41, 0xff5aaf5b, 0xff87d787, 0xff052805};

// The version comes from the build (the project's version in CMakeLists.txt).
static const char TITLE[] = "Tarnwick " TARNWICK_VERSION;
static const Str TITLE_TEXT = {(i64)sizeof TITLE - 1, TITLE};

// The rows of the back buffer this thread paints: all of them, or one band
// when a large frame is painted by several threads at once. Every drawing is
// cut to it, even the few that ignore the dirty rectangle, so bands never write
// each other's pixels. Each pixel's drawing reads only that pixel, so the bands
// together give exactly the frame painted in one go.
static thread_local Rect paint_band = {0, 0, 0x3fffffff, 0x3fffffff};

Rect paint_bounds(const Bitmap* dst) { return rect_intersect(Rect{0, 0, dst->width, dst->height}, paint_band); }

Rect paint_clip(const Bitmap* dst) { return rect_intersect(ui.dirty_rect, paint_bounds(dst)); }

// Top row, left column, right column, bottom row.
static void draw_edges(Bitmap* dst, Rect clip, Rect r, Color c) {
    draw_rect(dst, clip, Rect{r.x, r.y, r.w, 1}, c);
    draw_rect(dst, clip, Rect{r.x, r.y, 1, r.h}, c);
    draw_rect(dst, clip, Rect{r.x + r.w - 1, r.y, 1, r.h}, c);
    draw_rect(dst, clip, Rect{r.x, r.y + r.h - 1, r.w, 1}, c);
}

static Rect inner_rect(Rect r) { return Rect{r.x + 1, r.y + 1, r.w - 2, r.h - 2}; }

static void paint_label(Bitmap* dst, Rect clip, const Element* e) {
    Str label = element_label(slot_of(e));
    if (label.len <= 0) return;
    draw_text(dst, clip, &ui_font, e->rect.x + e->padding[SIDE_LEFT], e->rect.y + e->padding[SIDE_TOP], 1.0f, 0, label);
}

static void paint_bevel_button(Bitmap* dst, Rect clip, const Element* e, bool hovered, const BevelColors* set) {
    Rect r = e->rect;
    draw_rect(dst, clip, inner_rect(r), hovered ? set->fill_hovered : set->fill);
    draw_rect(dst, clip, Rect{r.x, r.y, r.w, 1}, set->light);
    draw_rect(dst, clip, Rect{r.x, r.y, 1, r.h}, set->light);
    // Drawn after the light edges, so the top-right and bottom-left corners are dark.
    draw_rect(dst, clip, Rect{r.x + r.w - 1, r.y, 1, r.h}, set->dark);
    draw_rect(dst, clip, Rect{r.x, r.y + r.h - 1, r.w, 1}, set->dark);
}

static void paint_toggle(Bitmap* dst, Rect clip, const Element* e, bool hovered, bool selected) {
    u32 level = selected ? (hovered ? 140 : 125) : (hovered ? 100 : 80);
    draw_rect(dst, clip, inner_rect(e->rect), 0xff000000u | level * 0x010101u);
    draw_edges(dst, clip, e->rect, COLOR_TOGGLE_EDGE);
    Str label = element_label(slot_of(e));
    if (label.len > 0) {
        draw_text(dst, clip, &ui_font, e->rect.x + e->padding[SIDE_LEFT], e->rect.y + e->padding[SIDE_TOP],
                  selected ? 1.0f : 0.6f, 0, label);
    }
}

static void paint_checkbox(Bitmap* dst, Rect clip, const Element* e, bool hovered, bool checked) {
    const i32 lh = ui_font.line_height, mw = ui_font.max_width;
    const i32 x = e->rect.x, y = e->rect.y;
    const i32 b = (i32)((f32)lh * CHECKBOX_BOX_FACTOR);
    Rect box = {x, y, b, b};
    draw_rect(dst, clip, box, hovered ? COLOR_CHECKBOX_FILL_HOVERED : COLOR_CHECKBOX_FILL);
    draw_edges(dst, clip, box, COLOR_TOGGLE_EDGE);
    if (checked) {
        draw_bitmap(dst, clip, &icon_sheet, ICON_CHECKED, x + (b - ICON_CHECKED.w) / 2, y + (b - ICON_CHECKED.h) / 2);
    } else {
        draw_bitmap_faded(dst, clip, &icon_sheet, ICON_UNCHECKED, x + (b - ICON_UNCHECKED.w) / 2,
                          y + (b - ICON_UNCHECKED.h) / 2, 0.6f);
    }
    i32 tx = x + e->padding[SIDE_LEFT] + b + (i32)((f32)mw * CHECKBOX_GAP_FACTOR);
    i32 ty = y + e->padding[SIDE_TOP] + (lh < b ? (b - lh + 1) / 2 : 0);
    draw_text(dst, clip, &ui_font, tx, ty, checked ? 1.0f : 0.6f, 0, element_label(slot_of(e)));
}

// The search field and the fill line's field: a wrong pattern or template
// draws the edge red. The search text stops short of the toggles.
static void paint_input(Bitmap* dst, Rect clip, const Element* e, bool hovered, u16 slot) {
    const bool search = slot == SLOT_INPUT_SEARCH;
    Rect inner = inner_rect(e->rect);
    draw_rect(dst, clip, inner, hovered ? COLOR_SEARCH_FILL_HOVERED : COLOR_SEARCH_FILL);
    const bool wrong = search ? ui.search_error_len > 0 : ui.template_error_len > 0;
    draw_edges(dst, clip, e->rect, wrong ? COLOR_FIELD_ERROR : COLOR_SEARCH_EDGE);
    if (wrong) draw_edges(dst, clip, inner, COLOR_FIELD_ERROR);
    // The text is clipped to the field's inside, not to the dirty rectangle;
    // only the back buffer's own bounds are kept.
    Rect text_room = inner;
    if (search) text_room.w -= search_toggles_width();
    Rect text_clip = rect_intersect(text_room, paint_bounds(dst));
    const Str text = str_of(search ? search_text : template_text);
    const SelectionList* selections = search ? &search_selections : &template_selections;
    // A text longer than the field shows the part around its last caret: the
    // caret stays in sight while a long pattern or template is typed.
    i32 dx = e->padding[SIDE_LEFT];
    if (selections->count > 0) {
        const i32 caret = selections->items[selections->count - 1].caret;
        const i32 caret_x = text_column_of(text, caret) * font_cell_width(&editor_font);
        const i32 room = text_room.w - e->padding[SIDE_LEFT] - 4;
        if (caret_x > room) dx -= caret_x - room;
    }
    draw_text_field(dst, text, selections, -1, -1, text_clip, inner.x, inner.y, dx, e->padding[SIDE_TOP], 0);
}

static i32 text_width(Str text) {
    i32 w = 0, h = 0;
    measure_text(text, &w, &h);
    return w;
}

// The end of the text that fits in `room` pixels, behind "..." when its front
// had to go; the whole text when it fits.
static void draw_text_end(Bitmap* dst, Rect clip, i32 x, i32 y, i32 room, f32 opacity, Str text) {
    if (text_width(text) <= room) {
        draw_text(dst, clip, &ui_font, x, y, opacity, 0, text);
        return;
    }
    static const Str DOTS = {3, "..."};
    const i32 dots = text_width(DOTS);
    i64 start = text.len;
    i32 used = 0;
    while (start > 0) {
        i64 k = utf8_previous(text.data, text.len, start);
        i32 w = text_width(Str{start - k, text.data + k});
        if (dots + used + w > room) break;
        used += w;
        start = k;
    }
    draw_text(dst, clip, &ui_font, x, y, opacity, 0, DOTS);
    draw_text(dst, clip, &ui_font, x + dots, y, opacity, 0, Str{text.len - start, text.data + start});
}

i32 status_count_text(char* out, i32 capacity, i32 to_rename, i32 rows, i32 shown) {
    if (capacity < 1) return 0;
    out[0] = 0;
    if (rows <= 0) return 0;
    // Thousands grouped as standard output's summary has them.
    const char* noun = rows == 1 ? "row" : "rows";
    // While a filter hides rows, what it shows comes first, and the bar stays short.
    if (shown >= 0)
        return format_bounded(out, capacity, "%'i of %'i %s shown, %'i to rename", shown, rows, noun, to_rename);
    return format_bounded(out, capacity, "%'i of %'i %s to rename", to_rename, rows, noun);
}

// The front of the text that fits in `room` pixels, with "..." after it when
// its end had to go; the whole text when it fits.
static void draw_text_start(Bitmap* dst, Rect clip, i32 x, i32 y, i32 room, f32 opacity, Str text) {
    if (text_width(text) <= room) {
        draw_text(dst, clip, &ui_font, x, y, opacity, 0, text);
        return;
    }
    static const Str DOTS = {3, "..."};
    const i32 dots = text_width(DOTS);
    i64 end = 0;
    i32 used = 0;
    while (end < text.len) {
        u32 code;
        const i64 k = end + utf8_next(text.data, text.len, end, &code);
        const i32 w = text_width(Str{k - end, text.data + end});
        if (used + w + dots > room) break;
        used += w;
        end = k;
    }
    draw_text(dst, clip, &ui_font, x, y, opacity, 0, Str{end, text.data});
    draw_text(dst, clip, &ui_font, x + used, y, opacity, 0, DOTS);
}

// The newest message, behind a mark in the colour of its kind, until it is
// dismissed.
static void paint_message(Bitmap* dst, Rect c, i32 x, i32 y, i32 right) {
    const Message* m = message_current();
    if (!m || right - x < 16) return;
    const Color mark = m->kind == MESSAGE_ERROR     ? BEVEL_RED.fill
                       : m->kind == MESSAGE_WARNING ? BEVEL_YELLOW.fill
                                                    : BEVEL_GREEN.fill;
    draw_rect(dst, c, Rect{x, y + 1, 4, ui_font.line_height - 2}, mark);
    draw_text_start(dst, c, x + 10, y, right - x - 10, 1.0f, Str{m->len, m->text});
}

// After the title: how many rows "Apply changes" would rename, and the full
// path of the row under the pointer (rows of the same name from different
// folders differ there), cut at its front when the bar is too short. For a
// row that is red or whose last move failed, why, after the path: the one place in the
// window that says it (a program started from a file manager has no console).
// Why the row's file gave no value the fill template asks for, or null.
static const char* missing_reason(i32 row) {
    if (!template_preview_active()) return nullptr;
    StrBuf name = {0, nullptr, 0};
    SelectionList selections = {0, 0, nullptr};
    const u8 missing = fill_row_text(row, &name, &selections);
    strbuf_free(&name);
    selection_list_free(&selections);
    if (!missing) return nullptr;
    const FileFacts* f = file_data_of(entry_list.items[row].id, fill_reads_exif());
    static const char CANNOT_LOOK[] = "no file to read (gone, a link, no regular file)";
    if (missing & TEMPLATE_MISSING_FILE) return CANNOT_LOOK;
    if (missing & (TEMPLATE_MISSING_EXIF_DATE | TEMPLATE_MISSING_EXIF_MODEL)) {
        if (!f || !f->has_stat) return CANNOT_LOOK;
        if (f->exif_reason != EXIF_OK && f->exif_reason != EXIF_NO_DATE) return exif_reason_text(f->exif_reason);
        return (missing & TEMPLATE_MISSING_EXIF_DATE) ? "no date taken in the EXIF block"
                                                      : "no camera model in the EXIF block";
    }
    if (missing & TEMPLATE_MISSING_GROUP) return "the template names a group the pattern does not have";
    if (missing & TEMPLATE_MISSING_MATCH)
        return match_table.row_count > 0 ? "no single regex match made this selection (touching matches join)"
                                         : "no regex search made this selection (search again for its groups)";
    return nullptr;
}

// Long work in the background: what it has done of how much, in words and
// as a bar that fills in the green of the Apply button.
static void paint_work(Bitmap* dst, Rect c, i32 x, i32 y, i32 right) {
    char text[128];
    const i32 widest = work_text(text, (i32)sizeof text, true);
    const i32 bar_x = x + text_width(Str{widest, text}) + 12;
    const i32 n = work_text(text, (i32)sizeof text);
    draw_text_start(dst, c, x, y, right - x, 1.0f, Str{n, text});
    i32 bar_w = right - bar_x;
    if (bar_w > 240) bar_w = 240;
    // A walk of folders does not know its total: the count alone says how far it is.
    const i64 total = work_total();
    if (bar_w < 40 || total <= 0) return;
    const Rect bar = {bar_x, y, bar_w, ui_font.line_height};
    draw_rect(dst, c, inner_rect(bar), COLOR_SEARCH_FILL);
    draw_edges(dst, c, bar, COLOR_SEARCH_EDGE);
    const i64 done = os_atomic_load(&work_progress.done);
    const Rect inside = inner_rect(bar);
    i32 filled = total > 0 ? (i32)((f64)inside.w * (f64)(done < total ? done : total) / (f64)total) : 0;
    draw_rect(dst, c, Rect{inside.x, inside.y, filled, inside.h}, work.stopping ? BEVEL_YELLOW.fill : BEVEL_GREEN.fill);
}

static void paint_status(Bitmap* dst, Rect clip, const Element* e, i32 x) {
    const Rect c = rect_intersect(clip, e->rect);
    const i32 y = e->rect.y + 6;
    const i32 right = e->rect.x + e->rect.w - 8;
    if (work_running()) {
        paint_work(dst, c, x, y, right);
        return;
    }
    // A wrong pattern or template is what the user must see first.
    const i32 error_len = ui.search_error_len > 0 ? ui.search_error_len : ui.template_error_len;
    if (error_len > 0) {
        const char* text = ui.search_error_len > 0 ? ui.search_error : ui.template_error;
        draw_rect(dst, c, Rect{x - 6, y - 2, 3, ui_font.line_height + 2}, COLOR_FIELD_ERROR);
        draw_text_end(dst, c, x, y, right - x, 1.0f, Str{error_len, text});
        return;
    }
    char text[128];
    // A stopped Apply's message and its offers come before the count.
    const i32 n = stopped_apply_offered() ? 0
                                          : status_count_text(text, (i32)sizeof text, ui.rename_count, entry_list.count,
                                                              filtering() ? shown_rows() : -1);
    // A message (what the last Apply did) goes before the count when both do
    // not fit: in a narrow window the count would leave it no room.
    const Message* m = message_current();
    const Command* hovered = command_for_slot(ui.hovered_element);
    char key[32];
    const bool path_shown = view.path_row >= 0 && view.path_row < entry_list.count;
    const bool key_shown = hovered && command_key_text(hovered, key, (i32)sizeof key) > 0;
    const bool message_first = m && !path_shown && !key_shown && n > 0 &&
                               text_width(Str{n, text}) + 16 + 10 + text_width(Str{m->len, m->text}) > right - x;
    if (n > 0 && !message_first) {
        draw_text(dst, c, &ui_font, x, y, 0.6f, 0, Str{n, text});
        x += text_width(Str{n, text}) + 16;
    }
    if (path_shown) {
        const FileEntry& f = entry_list.items[view.path_row];
        char path[2 * OS_PATH_CAPACITY];
        // A companion's line shows the companion's path.
        const bool companion = view.path_companion >= 0 && view.path_companion < entry_companion_count(f);
        const StrBuf& name = companion ? f.companions->items[view.path_companion].name : f.current_name;
        i32 n = os_display_path(entry_directory(f), path, (i32)sizeof path);
        n += format_bounded(path + n, (i32)sizeof path - n, "%.*s", (int)name.len, name.data);
        char reason[256];
        const char* problem = entry_reason_text(f, reason, (i32)sizeof reason) > 0 ? reason : apply_row_problem(f);
        if (!problem && (f.flags & ENTRY_LOOKALIKE_NAME)) problem = entry_mark_reason(f);
        if (!problem) problem = missing_reason(view.path_row);
        if (companion)
            n += format_bounded(path + n, (i32)sizeof path - n, " (follows %.*s)", (int)f.current_name.len,
                                f.current_name.data);
        else if (!problem && (f.flags & ENTRY_COMPANION_CLASH))
            n += format_bounded(path + n, (i32)sizeof path - n, ": a companion file's new name is taken");
        else if (problem) n += format_bounded(path + n, (i32)sizeof path - n, ": %s", problem);
        draw_text_end(dst, c, x, y, right - x, 1.0f, Str{n, path});
    } else if (key_shown) {
        // The key of the button under the pointer, so the keys are learnt by using the mouse.
        char line[128];
        const i32 len = format_bounded(line, (i32)sizeof line, "%s: %s", hovered->name, key);
        draw_text_end(dst, c, x, y, right - x, 1.0f, Str{len, line});
    } else {
        paint_message(dst, c, x, y, right);
    }
}

// The command palette over the editor: its field, then the matching commands,
// the chosen one lit, each with its key at the right.
static void paint_palette(Bitmap* dst, Rect clip, const Element* e) {
    if (!ui.palette_open || e->rect.w <= 0) return;
    const Rect r = e->rect;
    draw_rect(dst, clip, inner_rect(r), COLOR_PALETTE_FILL);
    draw_edges(dst, clip, r, COLOR_SEARCH_EDGE);
    draw_edges(dst, clip, inner_rect(r), COLOR_GROUP_BOX);
    const Rect field = {r.x + 8, r.y + 8, r.w - 16, palette_field_height()};
    const Rect inside = inner_rect(field);
    draw_rect(dst, clip, inside, COLOR_SEARCH_FILL);
    draw_edges(dst, clip, field, COLOR_SEARCH_EDGE);
    draw_text_field(dst, str_of(ui.palette_entry.new_name), &ui.palette_entry.selections, -1, -1,
                    rect_intersect(inside, clip), inside.x, inside.y, 7, 4, 0);
    const i32 lh = palette_line_height();
    const i32 top = field.y + field.h + 4;
    const i32 text_dy = (lh - ui_font.line_height) / 2;
    if (ui.palette_match_count == 0) {
        static const Str NONE = {18, "No command matches"};
        draw_text(dst, clip, &ui_font, r.x + 12, top + text_dy, 0.6f, 0, NONE);
        return;
    }
    for (i32 line = 0; line < PALETTE_LINES; line++) {
        const i32 choice = ui.palette_first + line;
        if (choice >= ui.palette_match_count) break;
        const Command* c = &commands[ui.palette_matches[choice]];
        const Rect band = {r.x + 4, top + line * lh, r.w - 8, lh};
        if (choice == ui.palette_choice) draw_rect(dst, clip, band, COLOR_PALETTE_CHOICE);
        char key[32];
        const i32 n = command_key_text(c, key, (i32)sizeof key);
        const i32 key_w = n > 0 ? text_width(Str{n, key}) : 0;
        const Rect name_clip = rect_intersect(clip, Rect{band.x, band.y, band.w - key_w - 16, band.h});
        draw_text(dst, name_clip, &ui_font, band.x + 8, band.y + text_dy, 1.0f, 0, Str{(i64)strlen(c->name), c->name});
        if (n > 0) draw_text(dst, clip, &ui_font, band.x + band.w - 8 - key_w, band.y + text_dy, 0.6f, 0, Str{n, key});
    }
}

// The message's dismiss button: a small grey bevel with an x, inside its box.
static void paint_message_dismiss(Bitmap* dst, Rect clip, const Element* e, bool hovered) {
    if (e->rect.w <= 0) return;
    Element inset = *e;
    inset.rect = Rect{e->rect.x + 3, e->rect.y + 3, e->rect.w - 6, e->rect.h - 6};
    paint_bevel_button(dst, clip, &inset, hovered, &BEVEL_GREY);
    static const Str X = {1, "x"};
    const i32 w = text_width(X);
    draw_text(dst, clip, &ui_font, inset.rect.x + (inset.rect.w - w) / 2,
              inset.rect.y + (inset.rect.h - ui_font.line_height) / 2 - 1, 1.0f, 0, X);
}

static void paint_title(Bitmap* dst, Rect clip, const Element* e, bool hovered) {
    if (ui.window_mode == WINDOW_MODE_FULLSCREEN) {
        paint_status(dst, clip, e, e->rect.x + 33);
        return;
    }
    if (hovered) draw_rect_blended(dst, clip, e->rect, HOVER_OVERLAY);
    draw_bitmap(dst, clip, &icon_sheet, ICON_APP, e->rect.x + 1, e->rect.y);
    // measure_text counts ui_font's spacing of 1 after each glyph; the title's is 2.
    const i32 after_title = e->rect.x + 33 + text_width(TITLE_TEXT) + (i32)TITLE_TEXT.len + 24;
    // A message that would not fit after the title takes its room (the
    // window's name stays in the task bar); the path under the pointer does not.
    const Message* m = message_current();
    const bool path_shown = view.path_row >= 0 && view.path_row < entry_list.count;
    if (m && !path_shown && !work_running() &&
        after_title + 10 + text_width(Str{m->len, m->text}) > e->rect.x + e->rect.w - 8) {
        paint_status(dst, clip, e, e->rect.x + 33);
        return;
    }
    Font title_font = ui_font;  // a copy: other threads may be painting with ui_font
    title_font.spacing = 2;
    // A narrow window's move area ends before the title does: the rest would
    // run under the pin button.
    draw_text(dst, rect_intersect(clip, e->rect), &title_font, e->rect.x + 33, e->rect.y + 6, 1.0f, 0, TITLE_TEXT);
    paint_status(dst, clip, e, after_title);
}

// The pin is cut to the back buffer only, not to the dirty rectangle.
static void paint_pin(Bitmap* dst, const Element* e) {
    draw_bitmap_faded(dst, paint_bounds(dst), &icon_sheet, ICON_PIN, e->rect.x + 5, e->rect.y + 4,
                      ui.always_on_top ? 1.0f : 0.6f);
}

static void paint_window_button(Bitmap* dst, Rect clip, const Element* e, bool hovered, u8 mode, Rect icon, i32 dx,
                                i32 dy) {
    bool selected = ui.window_mode == mode;
    paint_toggle(dst, clip, e, hovered, selected);
    draw_bitmap_faded(dst, clip, &icon_sheet, icon, e->rect.x + dx, e->rect.y + dy, selected ? 1.0f : 0.6f);
}

static void paint_element(Bitmap* dst, Rect clip, u16 slot) {
    const Element* e = &element_table[slot];
    const bool hovered = ui.hovered_element == slot;
    if (e->kind == KIND_SCALE_HANDLE) {
        if (hovered && ui.window_mode != WINDOW_MODE_FULLSCREEN) draw_rect_blended(dst, clip, e->rect, HOVER_OVERLAY);
        return;
    }
    if (e->kind == KIND_BOX) {
        draw_edges(dst, clip, e->rect, COLOR_GROUP_BOX);
        return;
    }
    if (slot == SLOT_MESSAGE_DISMISS) {
        paint_message_dismiss(dst, clip, e, hovered);
        return;
    }
    if (e->kind == KIND_TOOL_BUTTON) {
        if (e->rect.w <= 0 || e->rect.h <= 0) return;  // a button the bar has no room for ("Add files...")
        paint_bevel_button(dst, clip, e, hovered, &BEVEL_GREY);
        paint_label(dst, clip, e);
        return;
    }
    switch (slot) {
    case SLOT_EDIT_RESIZER:
        if (hovered) draw_rect_blended(dst, clip, e->rect, HOVER_OVERLAY);
        break;
    case SLOT_WINDOW_MOVE:
        paint_title(dst, clip, e, hovered);
        break;
    case SLOT_PALETTE:
        paint_palette(dst, clip, e);
        return;
    case SLOT_ALWAYS_ON_TOP:
        paint_toggle(dst, clip, e, hovered, ui.always_on_top != 0);
        paint_pin(dst, e);
        break;
    case SLOT_MINIMIZE:
        paint_toggle(dst, clip, e, hovered, false);
        draw_bitmap_faded(dst, clip, &icon_sheet, ICON_MINIMIZE, e->rect.x + 10, e->rect.y + 14, 0.6f);
        break;
    case SLOT_WINDOWIZE:
        paint_window_button(dst, clip, e, hovered, WINDOW_MODE_WINDOWED, ICON_WINDOWIZE, 9, 6);
        break;
    case SLOT_MAXIMIZE:
        paint_window_button(dst, clip, e, hovered, WINDOW_MODE_MAXIMIZED, ICON_MAXIMIZE, 9, 6);
        break;
    case SLOT_FULLSCREEN:
        paint_window_button(dst, clip, e, hovered, WINDOW_MODE_FULLSCREEN, ICON_FULLSCREEN, 9, 5);
        break;
    case SLOT_CLOSE:
        paint_bevel_button(dst, clip, e, hovered, &BEVEL_GREY);
        draw_bitmap(dst, clip, &icon_sheet, ICON_CLOSE, e->rect.x + 10, e->rect.y + 6);
        break;
    case SLOT_BUTTON_RESTORE:
        paint_bevel_button(dst, clip, e, hovered, &BEVEL_RED);
        break;
    case SLOT_BUTTON_REVERT:
        paint_bevel_button(dst, clip, e, hovered, &BEVEL_YELLOW);
        break;
    case SLOT_BUTTON_SAVE:
        paint_bevel_button(dst, clip, e, hovered, &BEVEL_GREEN);
        break;
    case SLOT_TOGGLE_SORT_ADDED:
    case SLOT_TOGGLE_SORT_OLD_NAME:
    case SLOT_TOGGLE_SORT_NEW_NAME:
    case SLOT_TOGGLE_SORT_EXTENSION:
        // The toggles draw their own labels, faded when not selected.
        paint_toggle(dst, clip, e, hovered, sort_mode == sort_mode_of_toggle(slot));
        return;
    case SLOT_TOGGLE_FILTER: {
        // Lit while it hides rows; its text says which rows show.
        if (e->rect.w <= 0) return;
        paint_toggle(dst, clip, e, hovered, filtering());
        const Str label = filter_label(row_filter.mode);
        draw_text(dst, clip, &ui_font, e->rect.x + (e->rect.w - text_width(label)) / 2, e->rect.y + 5,
                  filtering() ? 1.0f : 0.6f, 0, label);
        return;
    }
    case SLOT_CHECKBOX_COMPANIONS:
        paint_checkbox(dst, clip, e, hovered, companions_enabled != 0);
        return;
    case SLOT_CHECKBOX_LOCK_EXTENSIONS:
        paint_checkbox(dst, clip, e, hovered, lock_extensions != 0);
        return;
    case SLOT_INPUT_SEARCH:
    case SLOT_INPUT_TEMPLATE:
        paint_input(dst, clip, e, hovered, slot);
        break;
    case SLOT_TOGGLE_SEARCH_REGEX:
        paint_toggle(dst, clip, e, hovered, (ui.search_options & SEARCH_REGEX) != 0);
        return;
    case SLOT_TOGGLE_SEARCH_CASE:
        paint_toggle(dst, clip, e, hovered, (ui.search_options & SEARCH_IGNORE_CASE) != 0);
        return;
    case SLOT_TOGGLE_TEMPLATE:
        paint_toggle(dst, clip, e, hovered, ui.template_open != 0);
        return;
    case SLOT_EDIT_DELETE:
    case SLOT_EDIT_LEFT:
    case SLOT_EDIT_RIGHT:
    case SLOT_EDIT_SCROLLBAR:
        paint_editor_column(dst, slot, e);
        break;
    default:
        break;  // NONE, TOPBAR, EDITOR and the two texts: the label only
    }
    paint_label(dst, clip, e);
}

static bool overlaps(Rect r, Rect d) {
    return r.x + r.w > d.x && r.x < d.x + d.w && r.y + r.h > d.y && r.y < d.y + d.h;
}

// One step of the walk over the element tree: true when *slot is painted.
// Children lie inside their parent, so a parent outside the dirty rectangle
// goes on with its next sibling (the last child of a parent has none, and the
// walk simply goes on).
static bool walk_step(u16* slot) {
    const Element* e = &element_table[*slot];
    if (overlaps(e->rect, ui.dirty_rect)) {
        (*slot)++;
        return true;
    }
    *slot = e->next ? e->next : (u16)(*slot + 1);
    return false;
}

// Fills clip with c except inside the holes (at most four).
static void fill_around(Bitmap* dst, Rect clip, const Rect* holes, i32 count, Color c) {
    for (i32 y = clip.y; y < clip.y + clip.h; y++) {
        // The holes crossing this line as [x0, x1), ordered by x0.
        i32 x0[4], x1[4], n = 0;
        for (i32 k = 0; k < count; k++) {
            const Rect& h = holes[k];
            if (y < h.y || y >= h.y + h.h) continue;
            i32 j = n++;
            while (j > 0 && x0[j - 1] > h.x) {
                x0[j] = x0[j - 1];
                x1[j] = x1[j - 1];
                j--;
            }
            x0[j] = h.x;
            x1[j] = h.x + h.w;
        }
        i32 x = clip.x;
        for (i32 k = 0; k < n; k++) {
            if (x0[k] > x) draw_rect(dst, clip, Rect{x, y, x0[k] - x, 1}, c);
            if (x1[k] > x) x = x1[k];
        }
        draw_rect(dst, clip, Rect{x, y, clip.x + clip.w - x, 1}, c);
    }
}

// Everything of the frame that lies inside paint_band: the background around
// the editor's columns, the frames, then every element in tree order.
static void paint_frame(Bitmap* dst) {
    const i32 cw = ui.window_rect.w, ch = ui.window_rect.h;
    const Rect clip = paint_clip(dst);

    // The editor's columns cover every pixel of their rectangles with opaque
    // fills, so the background under them would only be painted over: at a
    // large window that is most of the frame's memory traffic.
    Rect holes[4];
    i32 hole_count = 0;
    for (u16 slot = 1; slot < ELEMENT_COUNT && !tuning.paint_every_fill;) {
        const u16 at = slot;
        if (!walk_step(&slot)) continue;
        if (at != SLOT_EDIT_DELETE && at != SLOT_EDIT_LEFT && at != SLOT_EDIT_RIGHT && at != SLOT_EDIT_SCROLLBAR)
            continue;
        Rect h = rect_intersect(element_table[at].rect, clip);
        if (h.w > 0 && h.h > 0 && hole_count < 4) holes[hole_count++] = h;
    }
    fill_around(dst, clip, holes, hole_count, COLOR_BACKGROUND);
    draw_rect_outline(dst, clip, Rect{1, 1, cw - 2, ch - 2}, COLOR_INNER_FRAME);

    for (u16 slot = 1; slot < ELEMENT_COUNT;) {
        const u16 at = slot;
        if (walk_step(&slot)) paint_element(dst, clip, at);
    }

    draw_rect_outline(dst, clip, Rect{0, 0, cw, ch}, COLOR_OUTER_BORDER);
}

// A dirty rectangle of at least this many pixels is painted in bands, one per
// worker thread, each at least BAND_MIN_LINES tall: a large frame is bound by
// memory writes, which several cores share out better than one.
static const i64 BAND_MIN_PIXELS = 1 << 20;
static const i32 BAND_MIN_LINES = 32;

struct BandJob {
    Bitmap* dst;
    Rect clip;
    i32 bands;
};

// Band k of the job. The bands split the dirty rectangle's lines evenly, and
// the first and last reach to the buffer's edges, so together they hold every
// line any drawing could touch.
static void paint_one_band(void* context, i32 k) {
    const BandJob* job = (const BandJob*)context;
    const i32 top = k == 0 ? 0 : job->clip.y + (i32)((i64)job->clip.h * k / job->bands);
    const i32 bottom =
        k == job->bands - 1 ? job->dst->height : job->clip.y + (i32)((i64)job->clip.h * (k + 1) / job->bands);
    const Rect whole = paint_band;
    paint_band = Rect{0, top, job->dst->width, bottom - top};
    paint_frame(job->dst);
    paint_band = whole;
}

bool paint_window(OsWindow* window) {
    if (!window) return false;
    Bitmap* dst = &window->backbuffer;
    // Without a usable block there is nothing to paint into: no pixels, or a
    // block that could not grow with the window and is smaller than its size.
    // dirty_rect stays so the picture is painted once the buffer is back.
    if (!(window->flags & OS_WINDOW_BACKBUFFER) || !dst->pixels) return false;
    if (dst->width < 0 || dst->height < 0) return false;
    if ((i64)dst->width * dst->height * 4 > (i64)dst->capacity) return false;
    // A rectangle that was cut to nothing outside the client area (its size
    // went negative) paints and presents nothing.
    if (ui.dirty_rect.w <= 0 || ui.dirty_rect.h <= 0) return true;
    const i32 cw = ui.window_rect.w, ch = ui.window_rect.h;
    BandJob job = {dst, paint_clip(dst), 1};
    if (tuning.paint_band_count > 0) {
        job.bands = tuning.paint_band_count;
    } else if ((i64)job.clip.w * job.clip.h >= BAND_MIN_PIXELS) {
        job.bands = os_worker_count();
        if (job.bands > job.clip.h / BAND_MIN_LINES) job.bands = job.clip.h / BAND_MIN_LINES;
    }
    if (job.bands > job.clip.h) job.bands = job.clip.h;
    if (job.bands > 1) os_parallel_run(job.bands, paint_one_band, &job);
    else paint_frame(dst);

    Rect present = ui.dirty_rect;
    if (present.x == 0 && (present.w < cw || present.h < ch)) {
        present.x = 1;
        present.w -= 1;
    }
    os_backbuffer_present(window, present);
    return true;
}
