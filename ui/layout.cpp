// layout.cpp - the flow layout of the element table.
//
// Children of a container go left to right in lines, wrapping when the next one
// does not fit and breaking where flags ask; margins between neighbours
// collapse to the larger one. After the flow a grow pass shares out leftover
// width per line and leftover height per container. The scale handles and the
// editor's parts are placed by their own rules. Runs on size changes only.
#include "ui/layout.h"

#include "rename/filter.h"
#include "rename/messages.h"
#include "render/font.h"
#include "ui/commands.h"
#include "ui/elements.h"
#include "ui/ui_state.h"

// The client size handed to layout_all, for the scale handles.
static i32 layout_client_w;
static i32 layout_client_h;

static Element* el(u16 slot) { return &element_table[slot]; }
// Hidden elements (the closed fill line) are left out of the flow as the
// elements placed by code are, and get an empty rectangle.
static bool placed_by_code(u16 slot) {
    return (el(slot)->placement & ELEMENT_PLACED_BY_CODE) != 0 || element_hidden(slot);
}
// The next sibling that takes part in the flow, 0 for none.
static u16 next_in_flow(u16 slot) {
    u16 n = el(slot)->next;
    while (n && element_hidden(n)) n = el(n)->next;
    return n;
}
static u16 first_child(u16 slot) { return (el(slot)->flags & ELEMENT_HAS_CHILDREN) ? (u16)(slot + 1) : 0; }
// One past the last slot of the subtree rooted at slot.
static u16 subtree_end(u16 slot) {
    u16 end = (u16)(slot + 1);
    while (end < ELEMENT_COUNT && el(end)->depth > el(slot)->depth) end++;
    return end;
}

static void move_subtree(u16 slot, i32 dx, i32 dy) {
    u16 end = subtree_end(slot);
    for (u16 s = slot; s < end; s++) {
        el(s)->rect.x += dx;
        el(s)->rect.y += dy;
    }
}

static void place_handle(u16 slot) {
    Element* e = el(slot);
    const i32 W = layout_client_w, H = layout_client_h, K = HANDLE_CORNER, E = HANDLE_EDGE;
    Rect r = e->rect;
    switch (slot) {
    case SLOT_SCALE_LEFT:
        r = Rect{0, K, E, H - 2 * K};
        break;
    case SLOT_SCALE_RIGHT:
        r = Rect{W - E, K, E, H - 2 * K};
        break;
    case SLOT_SCALE_TOP:
        r = Rect{K, 0, W - 2 * K, E};
        break;
    case SLOT_SCALE_BOTTOM:
        r = Rect{K, H - E, W - 2 * K, E};
        break;
    case SLOT_SCALE_TOP_LEFT:
        r = Rect{0, 0, K, K};
        break;
    case SLOT_SCALE_TOP_RIGHT:
        r = Rect{W - K, 0, K, K};
        break;
    case SLOT_SCALE_BOTTOM_LEFT:
        r = Rect{0, H - K, K, K};
        break;
    case SLOT_SCALE_BOTTOM_RIGHT:
        r = Rect{W - K, H - K, K, K};
        break;
    default:
        break;
    }
    e->rect = r;
}

// The flow's running state inside one container.
struct Flow {
    i32 ix, iy, iw;
    i32 cx, cy;
    i32 line;         // current line number
    u16 line_first;   // first child of the current line
    i32 line_height;  // tallest flow child so far
    i32 line_count;   // flow children placed in the line
    i32 prev_right;   // right margin of the previous flow child
    bool fill_or_center;
    i32 right;     // rightmost right edge
    i32 overflow;  // bottom overflow of the previous line
};

// Finishes the line made of the flow children from f->line_first up to (not
// including) end. With add_overflow false (the last line) the next line's y is
// not computed.
static void finish_line(Flow* f, u16 end, bool add_overflow) {
    const i32 H = f->line_height;
    if (f->fill_or_center) {
        for (u16 c = f->line_first; c && c != end; c = el(c)->next) {
            if (placed_by_code(c)) continue;
            Element* e = el(c);
            if (e->rect.h >= H) continue;
            if (e->flags & ELEMENT_FILL_LINE) e->rect.h = H;
            else if (e->flags & ELEMENT_CENTER_IN_LINE) move_subtree(c, 0, (H - e->rect.h) / 2);
        }
    }
    bool any = false;
    i32 top = 0, bottom = 0;
    for (u16 c = f->line_first; c && c != end; c = el(c)->next) {
        if (placed_by_code(c)) continue;
        Element* e = el(c);
        i32 t = e->rect.y - e->margin[SIDE_TOP];
        i32 b = e->rect.y + e->rect.h + e->margin[SIDE_BOTTOM];
        if (!any || t < top) top = t;
        if (!any || b > bottom) bottom = b;
        any = true;
    }
    i32 need = any ? f->cy - top : 0;
    i32 overflow = any ? bottom - (f->cy + H) : 0;
    if (need < 0) need = 0;
    if (overflow < 0) overflow = 0;
    if (f->line > 0 && f->overflow < need) {
        i32 push = need - f->overflow;
        for (u16 c = f->line_first; c && c != end; c = el(c)->next) {
            if (!placed_by_code(c)) move_subtree(c, 0, push);
        }
        f->cy += push;
    }
    if (add_overflow) {
        f->cy = f->cy + H + overflow;
        f->overflow = overflow;
    }
}

static void start_line(Flow* f, u16 first) {
    f->line++;
    f->line_first = first;
    f->cx = f->ix;
    f->line_height = 0;
    f->line_count = 0;
    f->prev_right = 0;
    f->fill_or_center = false;
}

// Lays out the children of a container; returns the content size.
static void flow_children(u16 slot, i32 x, i32 y, i32 avail_w, i32 avail_h, i32* out_w, i32* out_h) {
    const Element* parent = el(slot);
    Flow f = {};
    f.ix = x + parent->padding[SIDE_LEFT];
    f.iy = y + parent->padding[SIDE_TOP];
    f.iw = avail_w - parent->padding[SIDE_LEFT] - parent->padding[SIDE_RIGHT];
    i32 ih = avail_h - parent->padding[SIDE_TOP] - parent->padding[SIDE_BOTTOM];
    f.cx = f.ix;
    f.cy = f.iy;
    f.right = f.ix;
    f.line_first = first_child(slot);

    for (u16 c = first_child(slot); c; c = el(c)->next) {
        Element* e = el(c);
        i32 w = 0, h = 0;
        if (placed_by_code(c)) {
            layout_element(c, f.ix, f.iy, f.iw, ih, &w, &h);
            continue;
        }
        if (f.line_count == 0) {
            layout_element(c, f.cx, f.cy, f.iw, ih, &w, &h);
        } else {
            i32 gap = e->margin[SIDE_LEFT] - f.prev_right;
            if (gap > 0) f.cx += gap;
            layout_element(c, f.cx, f.cy, f.iw, ih, &w, &h);
            if (f.cx + w > f.ix + f.iw) {
                finish_line(&f, c, true);
                move_subtree(c, f.ix - e->rect.x, f.cy - e->rect.y);
                start_line(&f, c);
            }
        }
        i32 right_edge = e->rect.x + w;
        if (right_edge > f.right) f.right = right_edge;
        f.cx = right_edge + e->margin[SIDE_RIGHT];
        if (h > f.line_height) f.line_height = h;
        e->line = (u8)f.line;
        f.line_count++;
        f.prev_right = e->margin[SIDE_RIGHT];
        if (e->flags & (ELEMENT_FILL_LINE | ELEMENT_CENTER_IN_LINE)) f.fill_or_center = true;

        u16 n = next_in_flow(c);
        if (n && ((e->flags & ELEMENT_BREAK_AFTER) || (el(n)->flags & ELEMENT_BREAK_BEFORE))) {
            finish_line(&f, n, true);
            start_line(&f, n);
        }
    }
    if (f.line_count > 0) finish_line(&f, 0, false);
    *out_w = f.right - f.ix;
    *out_h = f.cy + f.line_height - f.iy;
}

void layout_element(u16 slot, i32 x, i32 y, i32 avail_w, i32 avail_h, i32* out_w, i32* out_h) {
    Element* e = el(slot);
    if (element_hidden(slot)) {
        e->rect = Rect{0, 0, 0, 0};
        *out_w = 0;
        *out_h = 0;
        return;
    }
    if (e->placement & ELEMENT_PLACED_BY_CODE) {
        if (is_scale_handle(e->kind)) place_handle(slot);
        *out_w = 0;
        *out_h = 0;
        return;
    }
    e->rect.x = x;
    e->rect.y = y;

    i32 w = 0, h = 0;
    switch (slot) {
    case SLOT_WINDOW_MOVE:
    case SLOT_MINIMIZE:
    case SLOT_WINDOWIZE:
    case SLOT_MAXIMIZE:
    case SLOT_FULLSCREEN:
    case SLOT_CLOSE:
        w = 32;
        h = 24;
        break;
    case SLOT_MESSAGE_DISMISS:
        // Only while there is a message to dismiss: without one it takes no
        // room and the top bar is laid out as if it were not there.
        w = h = message_current() ? MESSAGE_DISMISS_SIZE : 0;
        break;
    case SLOT_ALWAYS_ON_TOP:
        w = 20;
        h = 20;
        break;
    case SLOT_BUTTON_ADD_FILES:
        // Where the bar has room beside the window's buttons (Ctrl+O works without it).
        if (avail_w < 420) {
            e->rect.w = e->rect.h = 0;
            *out_w = *out_h = 0;
            return;
        }
        measure_text(element_label(slot), &w, &h);
        break;
    case SLOT_TOGGLE_FILTER:
        // While there are rows to filter, and the bar has room beside the
        // window's buttons (F7 works without it). As wide as its widest text,
        // so a click never moves the window's parts.
        if (!filter_toggle_wanted() || avail_w < 420) break;
        for (u8 mode = 0; mode < FILTER_COUNT; mode++) {
            i32 lw = 0, lh = 0;
            measure_text(filter_label(mode), &lw, &lh);
            if (lw + 20 > w) w = lw + 20;
        }
        h = 24;
        break;
    case SLOT_CHECKBOX_LOCK_EXTENSIONS:
    case SLOT_CHECKBOX_COMPANIONS: {
        i32 lw = 0, lh = 0;
        measure_text(element_label(slot), &lw, &lh);
        i32 box = (i32)((f32)ui_font.line_height * CHECKBOX_BOX_FACTOR);
        i32 gap = (i32)((f32)ui_font.max_width * CHECKBOX_GAP_FACTOR);
        w = lw + box + gap;
        h = lh > box ? lh : box;
        break;
    }
    case SLOT_INPUT_SEARCH:
    case SLOT_INPUT_TEMPLATE:
        w = 8 * ui_font.max_width;
        h = ui_font.line_height;
        break;
    default:
        if (e->kind == KIND_NONE || e->kind == KIND_BOX) {
            flow_children(slot, x, y, avail_w, avail_h, &w, &h);
            break;
        }
        Str label = element_label(slot);
        if (label.data) measure_text(label, &w, &h);
        break;
    }

    if (slot == SLOT_ROOT) {
        w = avail_w;
        h = avail_h;
    } else {
        w += e->padding[SIDE_LEFT] + e->padding[SIDE_RIGHT];
        h += e->padding[SIDE_TOP] + e->padding[SIDE_BOTTOM];
    }
    e->rect.w = w;
    e->rect.h = h;
    *out_w = w;
    *out_h = h;
}

// Walks parent's subtree from slot `from` to its end: a child moves by the
// growth given so far, a growing child then takes its share of the leftover,
// and descendants follow their child. A horizontal walk stops at the first
// child on another line.
struct GrowWalk {
    bool horizontal;
    i32 line;  // horizontal walks stop at the first child on another line
    i32 k;
    i32 leftover;
};

static void grow_walk(u16 parent, u16 from, GrowWalk* g) {
    const u8 depth = el(parent)->depth;
    const u8 flag = g->horizontal ? ELEMENT_GROW_X : ELEMENT_GROW_Y;
    u16 end = subtree_end(parent);
    i32 given = 0;       // growth handed to earlier children of the walk
    i32 child_move = 0;  // how far the current child of parent moved
    for (u16 s = from; s < end; s++) {
        Element* e = el(s);
        if (placed_by_code(s)) continue;
        if (e->depth == depth + 1) {
            if (g->horizontal && e->line != g->line) break;
            child_move = given;
            if (g->horizontal) e->rect.x += child_move;
            else e->rect.y += child_move;
            if ((e->flags & flag) && g->k > 0) {
                i32 share = g->leftover / g->k;
                if (g->horizontal) e->rect.w += share;
                else e->rect.h += share;
                g->k--;
                g->leftover -= share;
                given += share;
            }
        } else {
            if (g->horizontal) e->rect.x += child_move;
            else e->rect.y += child_move;
        }
    }
}

void grow_element(u16 slot) {
    const Element* parent = el(slot);
    const i32 ix = parent->rect.x + parent->padding[SIDE_LEFT];
    const i32 iy = parent->rect.y + parent->padding[SIDE_TOP];
    const i32 iw = parent->rect.w - parent->padding[SIDE_LEFT] - parent->padding[SIDE_RIGHT];
    const i32 ih = parent->rect.h - parent->padding[SIDE_TOP] - parent->padding[SIDE_BOTTOM];

    // Horizontal growth, one line of children at a time.
    u16 c = first_child(slot);
    while (c) {
        if (placed_by_code(c)) {
            c = el(c)->next;
            continue;
        }
        const i32 line = el(c)->line;
        u16 line_first = c, last = c;
        i32 k = 0;
        for (; c && (placed_by_code(c) || el(c)->line == line); c = el(c)->next) {
            if (placed_by_code(c)) continue;
            last = c;
            if (el(c)->flags & ELEMENT_GROW_X) k++;
        }
        if (k > 0) {
            GrowWalk g = {true, line, k, iw - (el(last)->rect.x + el(last)->rect.w - ix)};
            grow_walk(slot, line_first, &g);
        }
    }

    // Vertical growth over all children.
    u16 first_grow = 0, last = 0;
    i32 k = 0;
    for (c = first_child(slot); c; c = el(c)->next) {
        if (placed_by_code(c)) continue;
        last = c;
        if (el(c)->flags & ELEMENT_GROW_Y) {
            if (!first_grow) first_grow = c;
            k++;
        }
    }
    if (k > 0) {
        GrowWalk g = {false, 0, k, ih - (el(last)->rect.y + el(last)->rect.h - iy)};
        grow_walk(slot, first_grow, &g);
    }

    for (c = first_child(slot); c; c = el(c)->next) {
        if (!placed_by_code(c) && (el(c)->flags & ELEMENT_HAS_CHILDREN)) grow_element(c);
    }
}

void layout_editor() {
    const Element* editor = el(SLOT_EDITOR);
    const i32 x0 = editor->rect.x + editor->padding[SIDE_LEFT];
    const i32 y0 = editor->rect.y + editor->padding[SIDE_TOP];
    const i32 w0 = editor->rect.w - editor->padding[SIDE_LEFT] - editor->padding[SIDE_RIGHT];
    const i32 h0 = editor->rect.h - editor->padding[SIDE_TOP] - editor->padding[SIDE_BOTTOM];
    const i32 text_w = w0 - 2 * (ROW_HEIGHT + 6) - 4;
    // The split comes from the settings file as stored. A damaged file can make
    // the product NaN or too large for an integer, which would leave the columns'
    // edges undefined; such a product is kept to what every edge can represent.
    f32 left = (f32)text_w * ui.column_split;
    if (left != left) left = 0.0f;
    if (left > 1e9f) left = 1e9f;
    if (left < -1e9f) left = -1e9f;
    const i32 left_w = (i32)left;

    el(SLOT_EDIT_DELETE)->rect = Rect{x0, y0, ROW_HEIGHT + 2, h0};
    el(SLOT_EDIT_LEFT)->rect = Rect{x0 + ROW_HEIGHT + 6, y0, left_w, h0};
    el(SLOT_EDIT_RESIZER)->rect = Rect{x0 + ROW_HEIGHT + 6 + left_w, y0, 4, h0};
    el(SLOT_EDIT_RIGHT)->rect = Rect{x0 + ROW_HEIGHT + 10 + left_w, y0, text_w - left_w, h0};
    el(SLOT_EDIT_SCROLLBAR)->rect = Rect{x0 + w0 - (ROW_HEIGHT + 2), y0, ROW_HEIGHT + 2, h0};
}

// The search field's toggles, right to left from its right end, inside its edge.
void layout_search_toggles() {
    const Rect field = el(SLOT_INPUT_SEARCH)->rect;
    i32 right = field.x + field.w - 2;
    static const u16 toggles[] = {SLOT_TOGGLE_TEMPLATE, SLOT_TOGGLE_SEARCH_CASE, SLOT_TOGGLE_SEARCH_REGEX};
    for (u16 slot : toggles) {
        Element* e = el(slot);
        i32 lw = 0, lh = 0;
        measure_text(element_label(slot), &lw, &lh);
        const i32 w = lw + e->padding[SIDE_LEFT] + e->padding[SIDE_RIGHT];
        e->rect = Rect{right - w, field.y + 2, w, field.h - 4};
        right -= w + 1;
    }
}

i32 search_toggles_width() {
    const Rect field = el(SLOT_INPUT_SEARCH)->rect;
    return field.x + field.w - el(SLOT_TOGGLE_SEARCH_REGEX)->rect.x;
}

void layout_all(i32 client_width, i32 client_height) {
    layout_client_w = client_width;
    layout_client_h = client_height;
    i32 w = 0, h = 0;
    layout_element(SLOT_ROOT, 0, 0, client_width, client_height, &w, &h);
    grow_element(SLOT_ROOT);
    layout_editor();
    layout_search_toggles();
    palette_place();
}
