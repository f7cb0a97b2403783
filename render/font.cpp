// font.cpp - decoding the embedded PNG images, the two bitmap fonts, text
// drawing and measuring, and the editable text line with its selections.
//
// Text is walked character by character (base/utf8.h): ASCII is
// drawn from the font's own atlas; other characters from the Unifont glyphs
// (render/glyphs.h), in the style of the font: with a one-pixel dark outline
// for a font whose glyphs have one (the editor font), plain white otherwise. Invalid bytes and characters Unifont lacks are
// drawn as the font's missing-glyph box (glyph 0), one column each; a
// combining mark is drawn over the character before it, in its cell
// (render/text_columns.h). An accented Latin letter is the font's own letter
// with the font's own marks (cells 128..142 of its art) over or under it,
// and so is an ASCII letter followed by combining marks the font has, so
// "café" reads the same in either normalization. Unifont glyphs stand on the
// font's baseline. In the monospaced grid a wide glyph
// takes two columns. A font whose atlas did not decode has no glyph table;
// drawing with it draws no characters.
#include "render/font.h"

#include <math.h>
#include <string.h>

#include "base/names.h"
#include "base/unicode.h"
#include "render/bitmap.h"
#include "render/glyphs.h"
#include "render/text_columns.h"

// stb_image is compiled in stb_image_impl.cpp; only the declarations here.
#define STBI_NO_STDIO
#include <stb_image.h>

const Rect ICON_APP = {0, 0, 24, 21};
const Rect ICON_PIN = {26, 0, 11, 11};
const Rect ICON_MINIMIZE = {39, 8, 12, 3};
const Rect ICON_WINDOWIZE = {53, 0, 14, 12};
const Rect ICON_MAXIMIZE = {69, 0, 14, 12};
const Rect ICON_FULLSCREEN = {85, 0, 14, 14};
const Rect ICON_CLOSE = {101, 0, 12, 12};
const Rect ICON_DELETE_ROW = {26, 16, 7, 7};
const Rect ICON_UNCHECKED = {35, 19, 8, 2};
const Rect ICON_CHECKED = {44, 16, 10, 7};

Bitmap icon_sheet;
Font ui_font;
Font editor_font;

enum { FONT_LINE_HEIGHT = 12, SPACE_WIDTH = 4 };

static const u8 png_signature[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};

// True when every chunk before IEND fits in the data. The decoder grows its
// buffer to an IDAT chunk's stated length before it finds the bytes missing,
// so a few hundred bytes could ask for gigabytes; such a file is corrupt anyway.
static bool png_chunks_fit(const u8* p, i64 len) {
    i64 at = 8;
    while (at + 8 <= len) {
        u32 n = (u32)p[at] << 24 | (u32)p[at + 1] << 16 | (u32)p[at + 2] << 8 | (u32)p[at + 3];
        if (memcmp(p + at + 4, "IEND", 4) == 0) return true;
        if ((i64)n > len - at - 12) return false;
        at += 12 + (i64)n;
    }
    return true;
}

i32 image_from_png(Bitmap* out, Str data) {
    if (data.len < 9) return PNG_TOO_SHORT;
    if (!data.data) return PNG_NO_DATA;
    if (memcmp(data.data, png_signature, 8) != 0) return PNG_ERROR;
    if (data.len > 0x7fffffff) return PNG_ERROR;
    if (!png_chunks_fit((const u8*)data.data, data.len)) return PNG_ERROR;

    int w = 0, h = 0, channels = 0;
    stbi_uc* decoded = stbi_load_from_memory((const stbi_uc*)data.data, (int)data.len, &w, &h, &channels, 4);
    if (!decoded) return PNG_ERROR;
    i32 capacity = bitmap_capacity(w, h);
    u32* pixels = capacity > 0 ? (u32*)os_alloc((u32)capacity) : nullptr;
    if (!pixels) {
        stbi_image_free(decoded);
        return PNG_ERROR;
    }
    i64 count = (i64)w * h;
    memcpy(pixels, decoded, (size_t)count * 4);
    stbi_image_free(decoded);

    u8 flags = 0;
    for (i64 i = 0; i < count; i++) {
        u32 a = pixels[i] >> 24;
        if (a == 255) continue;
        flags |= BITMAP_TRANSPARENT;
        if (a != 0) {
            flags |= BITMAP_TRANSLUCENT;
            break;
        }
    }
    out->width = w;
    out->height = h;
    out->pixels = pixels;
    out->capacity = capacity;
    out->flags = flags;
    return PNG_OK;
}

Font font_from_png(Str data, f32 spacing) {
    Font font;
    memset(&font, 0, sizeof font);
    Bitmap atlas;
    memset(&atlas, 0, sizeof atlas);
    if (image_from_png(&atlas, data) != PNG_OK) return font;
    Glyph* glyphs = (Glyph*)os_alloc(256 * sizeof(Glyph));
    if (!glyphs) {
        os_free(atlas.pixels);
        return font;
    }

    i32 cw = atlas.width / 16;
    i32 ch = atlas.height / 16;
    i32 max_width = 0;
    for (i32 g = 0; g < 256; g++) {
        i32 cx = (g % 16) * cw;
        i32 cy = (g / 16) * ch;
        i32 left = cx + cw, right = -1, top = cy + ch, bottom = -1;
        for (i32 y = cy; y < cy + ch; y++) {
            const u32* row = atlas.pixels + (i64)y * atlas.width;
            for (i32 x = cx; x < cx + cw; x++) {
                if ((row[x] >> 24) == 0) continue;
                if (x < left) left = x;
                if (x > right) right = x;
                if (y < top) top = y;
                if (y > bottom) bottom = y;
            }
        }
        Glyph* gl = &glyphs[g];
        if (right < 0) {
            gl->x = cx;
            gl->y = cy;
            gl->w = g == 32 ? SPACE_WIDTH : 0;
            gl->h = 0;
            gl->y_offset = 0;
        } else {
            gl->x = left;
            gl->y = top;
            gl->w = right - left + 1;
            gl->h = bottom - top + 1;
            gl->y_offset = top - cy;
        }
        if (gl->w > max_width) max_width = gl->w;
    }
    // An opaque black pixel in a character's cell is an outline (the cells
    // past ASCII hold colour swatches, black among them).
    u8 outlined = 0;
    for (i32 y = 0; y < ch * 8 && !outlined; y++) {
        const u32* row = atlas.pixels + (i64)y * atlas.width;
        for (i32 x = 0; x < cw * 16; x++)
            if (row[x] == 0xff000000u) outlined = 1;
    }

    font.glyphs = glyphs;
    font.atlas = atlas;
    font.max_width = max_width;
    font.line_height = FONT_LINE_HEIGHT;
    font.spacing = (i32)roundf(spacing);
    font.outlined = outlined;
    return font;
}

// The font's own cells for Latin letters past ASCII that are no letter with
// a mark (the art's cells 141 and up); 0 for every other character.
static i32 latin_letter_cell(u32 code) {
    static const u32 letters[] = {0xD8, 0xF8, 0x141, 0x142, 0x110, 0xD0, 0x111, 0x126, 0x127, 0x166, 0x167,
                                  0xC6, 0xE6, 0x152, 0x153, 0xDF,  0xF0, 0xDE,  0xFE,  0x14A, 0x14B};
    if (code == 0x131) return 141;  // dotless i
    if (code == 0x237) return 142;  // dotless j
    for (i32 k = 0; k < (i32)(sizeof letters / sizeof letters[0]); k++)
        if (letters[k] == code) return 143 + k;
    return 0;
}

// Whether the font has art of its own in a cell past ASCII: a font without
// it has the missing-glyph box there.
static bool font_has_art(const Font* font, i32 cell) {
    const Glyph& g = font->glyphs[cell];
    const Glyph& missing = font->glyphs[0];
    return g.w > 0 && (g.w != missing.w || g.h != missing.h || g.y_offset != missing.y_offset);
}

// Whether a character is drawn from the font's atlas rather than from Unifont.
static bool drawn_from_atlas(const Font* font, u32 code) {
    const i32 cell = latin_letter_cell(code);
    return cell && font->glyphs && font_has_art(font, cell);
}

// The atlas glyph of a character that is not drawn from the Unifont glyphs:
// ASCII and the Latin letters above are their own glyphs, anything else the
// missing-glyph box.
static const Glyph* atlas_glyph(const Font* font, u32 code) {
    if (code < 0x80) return &font->glyphs[code];
    const i32 cell = latin_letter_cell(code);
    return &font->glyphs[cell && font_has_art(font, cell) ? cell : 0];
}

// An accented Latin letter (Latin-1 Supplement, Latin Extended-A) that
// decomposes into an ASCII letter and marks Unifont draws: drawn as the
// font's own letter with the marks over it, so "café" is in one style.
// Returns the number of marks (0: draw the character as it is).
static i32 latin_composition(u32 code, u32* base, u32* marks) {
    if (code < 0xC0 || code > 0x17F) return 0;
    u32 parts[UNICODE_MAX_DECOMPOSITION];
    const i32 n = unicode_decompose(code, parts);
    if (n < 2 || parts[0] >= 0x80) return 0;
    for (i32 k = 1; k < n; k++) {
        if (!character_rides_on_previous(parts[k])) return 0;
        marks[k - 1] = parts[k];
    }
    *base = parts[0];
    return n - 1;
}

// The font's own marks (cells 128..140 of its art) for the combining marks
// the accented Latin letters decompose into; 0 for a mark it has no art for.
enum { CELL_DOTLESS_I = 141, CELL_DOTLESS_J = 142 };

static i32 mark_cell(const Font* font, u32 mark) {
    static const u32 marks[] = {0x300, 0x301, 0x302, 0x303, 0x304, 0x306, 0x307,
                                0x308, 0x30A, 0x30B, 0x30C, 0x327, 0x328};
    for (i32 k = 0; k < (i32)(sizeof marks / sizeof marks[0]); k++) {
        if (marks[k] != mark) continue;
        return font_has_art(font, 128 + k) ? 128 + k : 0;
    }
    return 0;
}

static bool mark_goes_below(u32 mark) { return mark == 0x327 || mark == 0x328; }

// The glyph of an i or j that carries a mark over it: without its dot.
static const Glyph* glyph_under_mark(const Font* font, const Glyph* base, u32 code, u32 mark) {
    if ((code != 'i' && code != 'j') || mark_goes_below(mark) || !mark_cell(font, mark)) return base;
    const Glyph* dotless = &font->glyphs[code == 'i' ? CELL_DOTLESS_I : CELL_DOTLESS_J];
    return dotless->w > 0 && dotless->h < base->h ? dotless : base;
}

// An i or j under a mark loses its dot: the mark of a composed letter, or
// a combining mark that follows it (at byte `next` of text).
static const Glyph* dotless_if_marked(const Font* font, const Glyph* gl, u32 code, Str text, i64 next, i32 mark_count,
                                      const u32* marks) {
    if (mark_count) return glyph_under_mark(font, gl, code, marks[0]);
    if (next >= text.len) return gl;
    u32 mark;
    utf8_next(text.data, text.len, next, &mark);
    return character_rides_on_previous(mark) ? glyph_under_mark(font, gl, code, mark) : gl;
}

// Where marks go on a letter of the font: its inked box as drawn, and the
// tops and bottoms that marks already drawn on it reach, so that a second
// mark goes over the first.
struct MarkedLetter {
    i32 x, w;
    i32 top, bottom;  // the inked rows of the letter and its marks: [top, bottom)
    u8 tall;          // d, l, t or L: a caron is written beside it, as an apostrophe
};

static MarkedLetter marked_letter(const Glyph* gl, u32 code, i32 gx, i32 gy) {
    const bool tall = code == 'd' || code == 'l' || code == 't' || code == 'L';
    return MarkedLetter{gx, gl->w, gy, gy + gl->h, (u8)tall};
}

// Draws the font's mark over (or under) a letter: one empty row between
// their strokes (their outlines share a row), centred over the letter; an
// ogonek hangs at its right. False when the font has no art for the mark or
// the letter no ink (a space: the mark is drawn from Unifont in its place).
static bool draw_font_mark(Bitmap* dst, Rect clip, const Font* font, MarkedLetter* letter, u32 mark, f32 opacity) {
    const i32 cell = mark_cell(font, mark);
    if (!cell || letter->bottom <= letter->top) return false;
    const i32 shared = font->outlined ? 1 : -1;  // the outline row both have, or the empty row between
    if (mark == 0x30C && letter->tall) {
        // ď, ľ, ť, Ľ: the acute's stroke at the top right, beside the stem.
        const Glyph* m = &font->glyphs[mark_cell(font, 0x301)];
        if (m->w <= 0) return false;
        draw_bitmap_faded(dst, clip, &font->atlas, Rect{m->x, m->y, m->w, m->h}, letter->x + letter->w - shared,
                          letter->top, opacity);
        return true;
    }
    const Glyph* m = &font->glyphs[cell];
    const i32 mx = mark == 0x328 ? letter->x + letter->w - m->w : letter->x + (letter->w - m->w) / 2;
    i32 my;
    if (mark_goes_below(mark)) {
        my = letter->bottom - shared;
        letter->bottom = my + m->h;
    } else {
        my = letter->top - m->h + shared;
        letter->top = my;
    }
    draw_bitmap_faded(dst, clip, &font->atlas, Rect{m->x, m->y, m->w, m->h}, mx, my, opacity);
    return true;
}

static const u32 GLYPH_WHITE = 0xffffffffu, GLYPH_OUTLINE = 0xff000000u;

// Draws a Unifont glyph's box with its top-left at x, y: 16 rows of 8 or 16
// pixels, and with an outline one pixel more on every side. The outline is
// made as the outlined font's is: every pixel beside a stroke horizontally or
// vertically that is not a stroke itself is dark.
static void draw_unifont_glyph(Bitmap* dst, Rect clip, const u8* rows, bool wide, bool outlined, i32 x, i32 y,
                               f32 opacity) {
    const i32 margin = outlined ? 1 : 0;
    const i32 w = (wide ? 16 : 8) + 2 * margin;
    const i32 h = GLYPH_ROWS + 2 * margin;
    // Row masks with the leftmost pixel in bit w - 1, and an empty row above and below.
    u32 stroke[GLYPH_ROWS + 4] = {};
    for (i32 r = 0; r < GLYPH_ROWS; r++) {
        u32 bits = wide ? (u32)rows[2 * r] << 8 | rows[2 * r + 1] : rows[r];
        stroke[1 + margin + r] = bits << margin;
    }
    const Rect box = rect_intersect(clip, Rect{x, y, w, h});
    if (box.w <= 0 || box.h <= 0) return;
    const u32 alpha = opacity >= 1.0f ? 255u : (u32)(opacity * 255.0f);
    const u32 full = (1u << w) - 1;
    for (i32 py = box.y; py < box.y + box.h; py++) {
        const i32 r = py - y + 1;
        const u32 s = stroke[r];
        const u32 edge = outlined ? (s << 1 | s >> 1 | stroke[r - 1] | stroke[r + 1]) & ~s & full : 0;
        if (!(s | edge)) continue;
        u32* out = dst->pixels + (i64)py * dst->width;
        for (i32 px = box.x; px < box.x + box.w; px++) {
            const u32 bit = 1u << (w - 1 - (px - x));
            if (!((s | edge) & bit)) continue;
            const u32 c = s & bit ? GLYPH_WHITE : GLYPH_OUTLINE;
            out[px] = alpha == 255 ? c : blend_over((c & 0xffffff) | alpha << 24, out[px]);
        }
    }
}

// Where a Unifont glyph's box starts: centred on the font's line, which fills
// the editor's row with the box, then raised towards the font's own baseline
// (the bottom of its "x", outline left out; Unifont's lies under the 14th of
// its 16 rows) by as many of its top rows as are empty, so that "Жёлтый.txt"
// stands on one line and no glyph reaches above its row.
enum { UNIFONT_ASCENT = 14 };

static i32 unifont_box_top(const Font* font, const u8* rows, bool wide, i32 line_y) {
    const i32 margin = font->outlined ? 1 : 0;
    const i32 centred = line_y + (font->line_height - GLYPH_ROWS - 2 * margin) / 2;
    if (!font->glyphs) return centred;
    const Glyph& x = font->glyphs['x'];
    const i32 on_baseline = line_y + x.y_offset + x.h - 2 * margin - UNIFONT_ASCENT;
    i32 empty = 0;
    const i32 stride = wide ? 2 : 1;
    while (empty < centred - on_baseline && empty < GLYPH_ROWS && rows[empty * stride] == 0 &&
           rows[empty * stride + stride - 1] == 0)
        empty++;
    return centred - empty;
}

// A combining mark keeps Unifont's own place for it, over or under a letter
// of its box: centred on the line, not raised.
static i32 unifont_mark_top(const Font* font, i32 line_y) {
    return line_y + (font->line_height - GLYPH_ROWS - (font->outlined ? 2 : 0)) / 2;
}

i32 font_cell_width(const Font* font) {
    const i32 w = font->max_width + font->spacing;
    return w > 0 ? w : 1;  // a font that failed to build: one pixel keeps the arithmetic defined
}

i32 font_cell_inset(const Font* font) { return (i32)((f32)font->max_width * 0.5f); }

void draw_text(Bitmap* dst, Rect clip, const Font* font, i32 x, i32 y, f32 opacity, u8 monospace, Str text) {
    if (!font->glyphs || !text.data) return;
    i32 pen_x = x, pen_y = y;
    const i32 cell = font_cell_width(font);
    i32 last_x = x, last_w = 0;     // the place of the character before, for a mark over it
    MarkedLetter last_letter = {};  // the font's own letter drawn there, if any
    bool last_is_letter = false;
    i64 i = 0;
    while (i < text.len) {
        if (text.data[i] == '\n') {
            i++;
            pen_x = x;
            pen_y += font->line_height;
            continue;
        }
        u32 code;
        const i64 at = i;
        i += utf8_next(text.data, text.len, i, &code);
        bool wide = false;
        const u8* rows = code >= 0x80 && !drawn_from_atlas(font, code) ? glyph_rows(code, &wide) : nullptr;
        if (rows && at > 0 && text.data[at - 1] != '\n' && character_rides_on_previous(code)) {
            // A combining mark: over the character before it, in its place;
            // over a letter of the font, the font's own mark where it has one.
            if (last_is_letter && draw_font_mark(dst, clip, font, &last_letter, code, opacity)) continue;
            // Unifont draws some marks (Devanagari's, Thai's) 16 pixels wide, over a wide letter.
            const i32 w = (wide ? 16 : 8) + (font->outlined ? 2 : 0);
            draw_unifont_glyph(dst, clip, rows, wide, font->outlined, last_x + (last_w - w) / 2,
                               unifont_mark_top(font, pen_y), opacity);
            continue;
        }
        last_x = pen_x;
        last_is_letter = false;
        u32 marks[UNICODE_MAX_DECOMPOSITION];
        const i32 mark_count = latin_composition(code, &code, marks);
        if (mark_count) rows = nullptr;
        if (rows) {
            // A wide glyph covers two cells of the grid; a narrow one, one.
            const i32 w = (wide ? 16 : 8) + (font->outlined ? 2 : 0);
            const i32 span = monospace ? (wide ? 2 : 1) * cell - font->spacing : w;
            bool outside = pen_x + span <= clip.x || pen_x >= clip.x + clip.w ||
                           pen_y + font->line_height + 3 <= clip.y || pen_y - 3 >= clip.y + clip.h;
            if (!outside) {
                draw_unifont_glyph(dst, clip, rows, wide, font->outlined, pen_x + (span - w) / 2,
                                   unifont_box_top(font, rows, wide, pen_y), opacity);
            }
            pen_x += (monospace ? (wide ? 2 : 1) * cell : w + font->spacing);
            last_w = span;
            continue;
        }
        const Glyph* gl = dotless_if_marked(font, atlas_glyph(font, code), code, text, i, mark_count, marks);
        last_w = monospace ? font->max_width : gl->w;
        bool outside = pen_x + font->max_width <= clip.x || pen_x >= clip.x + clip.w ||
                       pen_y + font->line_height <= clip.y || pen_y >= clip.y + clip.h;
        if (!outside) {
            i32 gx = monospace ? pen_x + (font->max_width - gl->w) / 2 : pen_x;
            draw_bitmap_faded(dst, clip, &font->atlas, Rect{gl->x, gl->y, gl->w, gl->h}, gx, pen_y + gl->y_offset,
                              opacity);
            last_letter = marked_letter(gl, code, gx, pen_y + gl->y_offset);
            last_is_letter = true;
            for (i32 k = 0; k < mark_count; k++) {
                if (draw_font_mark(dst, clip, font, &last_letter, marks[k], opacity)) continue;
                bool mark_wide;
                const u8* mark = glyph_rows(marks[k], &mark_wide);
                const i32 w = 8 + (font->outlined ? 2 : 0);
                draw_unifont_glyph(dst, clip, mark, false, font->outlined, last_x + (last_w - w) / 2,
                                   unifont_mark_top(font, pen_y), opacity);
            }
        }
        pen_x += monospace ? cell : gl->w + font->spacing;
    }
}

void measure_text(Str text, i32* width, i32* height) {
    i32 lines = 1, line_width = 0, widest = 0;
    i64 i = 0;
    while (text.data && i < text.len) {
        if (text.data[i] == '\n') {
            i++;
            lines++;
            line_width = 0;
            continue;
        }
        u32 code;
        const i64 at = i;
        i += utf8_next(text.data, text.len, i, &code);
        bool wide = false;
        u32 marks[UNICODE_MAX_DECOMPOSITION];
        if (at > 0 && text.data[at - 1] != '\n' && character_rides_on_previous(code)) {
            // drawn over the character before it
        } else if (latin_composition(code, &code, marks)) {
            if (ui_font.glyphs) line_width += atlas_glyph(&ui_font, code)->w + ui_font.spacing;
        } else if (code >= 0x80 && !drawn_from_atlas(&ui_font, code) && glyph_rows(code, &wide)) {
            line_width += (wide ? 16 : 8) + (ui_font.outlined ? 2 : 0) + ui_font.spacing;
        } else if (ui_font.glyphs) {
            line_width += atlas_glyph(&ui_font, code)->w + ui_font.spacing;
        }
        if (line_width > widest) widest = line_width;
    }
    *width = widest;
    *height = lines * FONT_LINE_HEIGHT;
}

void draw_selection(Bitmap* dst, Rect clip, i32 xs, i32 y, i32 anchor, i32 caret) {
    const i32 adv = font_cell_width(&editor_font);
    if (anchor == caret) {
        draw_rect_blended(dst, clip, Rect{xs + caret * adv - 1, y, 2, TEXT_ROW_HEIGHT}, 0xdcffffff);
        return;
    }
    i32 lo = anchor < caret ? anchor : caret;
    i32 hi = anchor < caret ? caret : anchor;
    i32 left = xs + lo * adv;
    i32 width = (hi - lo) * adv;
    draw_rect_blended(dst, clip, Rect{left, y, width, TEXT_ROW_HEIGHT}, 0x28ffffff);
    draw_rect_blended(dst, clip, Rect{left, y, width, 1}, 0xc8ffffff);
    draw_rect_blended(dst, clip, Rect{left, y + TEXT_ROW_HEIGHT - 1, width, 1}, 0xc8ffffff);
    draw_rect_blended(dst, clip, Rect{left, y + 1, 1, TEXT_ROW_HEIGHT - 2}, 0xc8ffffff);
    draw_rect_blended(dst, clip, Rect{left + width - 1, y + 1, 1, TEXT_ROW_HEIGHT - 2}, 0xc8ffffff);
    i32 bar_x = xs + caret * adv - 2 + (anchor >= caret ? 1 : 0);
    draw_rect_blended(dst, clip, Rect{bar_x, y, 3, TEXT_ROW_HEIGHT}, 0x96ffffff);
}

// The column of the character boundary a grid column falls on: a column
// inside a wide character moves to its start.
static i32 snap_column(Str text, i32 column) { return text_column_of(text, text_offset_of_column(text, column)); }

void draw_text_field(Bitmap* dst, Str text, const SelectionList* selections, i32 pending_anchor, i32 pending_caret,
                     Rect clip, i32 x, i32 y, i32 dx, i32 dy, u8 lock_extension) {
    const Font* font = &editor_font;
    i32 xs = x + dx;
    if (font->glyphs && text.data) {
        i32 pen = xs;
        const i32 adv = font_cell_width(font);
        i32 last_pen = pen, last_span = 0;  // the cells of the character before, for a mark over it
        MarkedLetter last_letter = {};      // the font's own letter drawn there, if any
        bool last_is_letter = false;
        for (i64 i = 0; i < text.len && pen < clip.x + clip.w;) {
            u32 code;
            const i64 at = i;
            i += utf8_next(text.data, text.len, i, &code);
            bool wide = false;
            const u8* rows = code >= 0x80 && !drawn_from_atlas(font, code) ? glyph_rows(code, &wide) : nullptr;
            if (rows && at > 0 && character_rides_on_previous(code)) {
                if (last_is_letter && draw_font_mark(dst, clip, font, &last_letter, code, 1.0f)) continue;
                const i32 w = (wide ? 16 : 8) + (font->outlined ? 2 : 0);
                const i32 gx = last_pen + (last_span - w) / 2;
                if (gx + w > clip.x)
                    draw_unifont_glyph(dst, clip, rows, wide, font->outlined, gx, unifont_mark_top(font, y + dy), 1.0f);
                continue;
            }
            last_pen = pen;
            last_is_letter = false;
            u32 marks[UNICODE_MAX_DECOMPOSITION];
            const i32 mark_count = latin_composition(code, &code, marks);
            if (mark_count) rows = nullptr;
            if (rows) {
                const i32 w = (wide ? 16 : 8) + (font->outlined ? 2 : 0);
                const i32 span = (wide ? 2 : 1) * adv - font->spacing;
                const i32 gx = pen + (span - w) / 2;
                if (gx + w > clip.x)
                    draw_unifont_glyph(dst, clip, rows, wide, font->outlined, gx,
                                       unifont_box_top(font, rows, wide, y + dy), 1.0f);
                pen += (wide ? 2 : 1) * adv;
                last_span = span;
                continue;
            }
            last_span = font->max_width;
            const Glyph* gl = dotless_if_marked(font, atlas_glyph(font, code), code, text, i, mark_count, marks);
            i32 gx = pen + (font->max_width - gl->w) / 2;
            if (gx + gl->w > clip.x) {
                draw_bitmap(dst, clip, &font->atlas, Rect{gl->x, gl->y, gl->w, gl->h}, gx, y + dy + gl->y_offset);
            }
            last_letter = marked_letter(gl, code, gx, y + dy + gl->y_offset);
            last_is_letter = true;
            for (i32 k = 0; k < mark_count; k++) {
                if (draw_font_mark(dst, clip, font, &last_letter, marks[k], 1.0f)) continue;
                bool mark_wide;
                const u8* mark = glyph_rows(marks[k], &mark_wide);
                const i32 w = 8 + (font->outlined ? 2 : 0);
                const i32 mx = pen + (font->max_width - w) / 2;
                if (mx + w > clip.x)
                    draw_unifont_glyph(dst, clip, mark, false, font->outlined, mx, unifont_mark_top(font, y + dy),
                                       1.0f);
            }
            pen += adv;
        }
    }

    if (selections) {
        for (i32 k = 0; k < selections->count; k++) {
            const Selection* s = &selections->items[k];
            draw_selection(dst, clip, xs, y, text_column_of(text, s->anchor), text_column_of(text, s->caret));
        }
    }

    if (pending_anchor != -1 && pending_caret != -1) {
        // The block selection being dragged, as the release will make it: up
        // to the end of the name (or its extension with the lock on), on
        // character boundaries.
        Str reach = text;
        if (lock_extension && text.data) reach.len = name_extension_start(text);
        i32 a = snap_column(reach, pending_anchor);
        i32 c = snap_column(reach, pending_caret);
        draw_selection(dst, clip, xs, y, a, c);
    }
}
