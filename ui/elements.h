// elements.h - the fixed table of 46 interface elements.
//
// Slot numbers are fixed; the program and the tests use them by their SLOT_ names.
#pragma once

#include "os/os.h"
#include "render/font.h"

enum : u8 {
    NONE = 0,
    WINDOW_SCALE_LEFT = 1,
    WINDOW_SCALE_RIGHT = 2,
    WINDOW_SCALE_TOP = 3,
    WINDOW_SCALE_BOTTOM = 4,
    WINDOW_SCALE_TOP_LEFT = 5,
    WINDOW_SCALE_TOP_RIGHT = 6,
    WINDOW_SCALE_BOTTOM_LEFT = 7,
    WINDOW_SCALE_BOTTOM_RIGHT = 8,
    WINDOW_MOVE = 9,
    WINDOW_ALWAYS_ON_TOP = 10,
    WINDOW_MINIMIZE = 11,
    WINDOW_WINDOWIZE = 12,
    WINDOW_MAXIMIZE = 13,
    WINDOW_FULLSCREEN = 14,
    WINDOW_CLOSE = 15,
    TOPBAR = 16,
    BOX = 17,
    BUTTON_RESTORE = 18,
    BUTTON_REVERT = 19,
    BUTTON_SAVE = 20,
    TEXT_SORT_BY = 21,
    TOGGLE_SORT_ADDED = 22,
    TOGGLE_SORT_OLD_NAME = 23,
    TOGGLE_SORT_NEW_NAME = 24,
    TOGGLE_SORT_EXTENSION = 25,
    CHECKBOX_LOCK_EXTENSIONS = 26,
    BUTTON_SELECT_EXTENSIONS = 27,
    TEXT_SEARCH = 28,
    INPUT_SEARCH = 29,
    BUTTON_SEARCH_APPLY = 30,
    BUTTON_LOWERCASE = 31,
    BUTTON_UPPERCASE = 32,
    BUTTON_TITLECASE = 33,
    BUTTON_INCREMENTAL_0 = 34,
    BUTTON_INDEX_0 = 35,
    BUTTON_INCREMENTAL_1 = 36,
    BUTTON_INDEX_1 = 37,
    EDITOR = 38,
    EDIT_DELETE = 39,
    EDIT_LEFT = 40,
    EDIT_RESIZER = 41,
    EDIT_RIGHT = 42,
    EDIT_SCROLLBAR = 43,
};

enum : u8 {
    ELEMENT_NO_HOVER_REPAINT = 0x01,
    ELEMENT_GROW_X = 0x02,
    ELEMENT_GROW_Y = 0x04,
    ELEMENT_FILL_LINE = 0x08,
    ELEMENT_CENTER_IN_LINE = 0x10,
    ELEMENT_BREAK_BEFORE = 0x20,
    ELEMENT_BREAK_AFTER = 0x40,
    ELEMENT_HAS_CHILDREN = 0x80,  // set by init_element_tree
};

enum : u8 { ELEMENT_PLACED_BY_CODE = 0x01 };

// Every slot of the table by name, in table order. The parent of a slot is the
// nearest slot before it that is one level shallower (see init_element_tree).
enum : u16 {
    SLOT_ROOT = 0,
    SLOT_SCALE_LEFT = 1,
    SLOT_SCALE_RIGHT = 2,
    SLOT_SCALE_TOP = 3,
    SLOT_SCALE_BOTTOM = 4,
    SLOT_SCALE_TOP_LEFT = 5,
    SLOT_SCALE_TOP_RIGHT = 6,
    SLOT_SCALE_BOTTOM_LEFT = 7,
    SLOT_SCALE_BOTTOM_RIGHT = 8,
    SLOT_TOPBAR = 9,
    SLOT_WINDOW_MOVE = 10,
    SLOT_ALWAYS_ON_TOP = 11,
    SLOT_MINIMIZE = 12,
    SLOT_WINDOWIZE = 13,
    SLOT_MAXIMIZE = 14,
    SLOT_FULLSCREEN = 15,
    SLOT_CLOSE = 16,
    SLOT_BOX_NAMES = 17,  // restore, revert, apply and the sort toggles
    SLOT_BUTTON_RESTORE = 18,
    SLOT_BUTTON_REVERT = 19,
    SLOT_BUTTON_SAVE = 20,
    SLOT_TEXT_SORT_BY = 21,
    SLOT_TOGGLE_SORT_ADDED = 22,
    SLOT_TOGGLE_SORT_OLD_NAME = 23,
    SLOT_TOGGLE_SORT_NEW_NAME = 24,
    SLOT_TOGGLE_SORT_EXTENSION = 25,
    SLOT_BOX_SELECT = 26,  // the extension lock, "Select extensions" and the search
    SLOT_CHECKBOX_LOCK_EXTENSIONS = 27,
    SLOT_BUTTON_SELECT_EXTENSIONS = 28,
    SLOT_TEXT_SEARCH = 29,
    SLOT_INPUT_SEARCH = 30,
    SLOT_BUTTON_SEARCH_APPLY = 31,
    SLOT_BOX_TRANSFORMS = 32,  // the case and numbering buttons
    SLOT_BUTTON_UPPERCASE = 33,
    SLOT_BUTTON_LOWERCASE = 34,
    SLOT_BUTTON_TITLECASE = 35,
    SLOT_BUTTON_INCREMENTAL_0 = 36,
    SLOT_BUTTON_INCREMENTAL_1 = 37,
    SLOT_BUTTON_INDEX_0 = 38,
    SLOT_BUTTON_INDEX_1 = 39,
    SLOT_EDITOR = 40,
    SLOT_EDIT_DELETE = 41,
    SLOT_EDIT_LEFT = 42,
    SLOT_EDIT_RESIZER = 43,
    SLOT_EDIT_RIGHT = 44,
    SLOT_EDIT_SCROLLBAR = 45,
    ELEMENT_COUNT = 46,
};

struct Element {
    u8 kind;
    u8 flags;
    u8 placement;  // ELEMENT_PLACED_BY_CODE
    u8 depth;
    u8 line;   // layout output: flow line inside the parent
    u16 next;  // next sibling, 0 for none
    u16 prev;
    u16 parent;
    Rect rect;       // layout output, client coordinates
    u16 margin[4];   // top, bottom, left, right
    u16 padding[4];  // top, bottom, left, right
};

enum { SIDE_TOP = 0, SIDE_BOTTOM = 1, SIDE_LEFT = 2, SIDE_RIGHT = 3 };

enum {
    ROW_HEIGHT = TEXT_ROW_HEIGHT,
    SCROLLBAR_PAD = 2,
    SCROLLBAR_MIN_THUMB = 10,
};
constexpr f32 CHECKBOX_BOX_FACTOR = 1.35f;
constexpr f32 CHECKBOX_GAP_FACTOR = 0.8f;

// The eight invisible scale handles along the window's edges and corners.
inline bool is_scale_handle(u8 kind) { return kind >= WINDOW_SCALE_LEFT && kind <= WINDOW_SCALE_BOTTOM_RIGHT; }
// The window chrome: the handles, the move area and the six window buttons.
inline bool is_window_chrome(u8 kind) { return kind >= WINDOW_SCALE_LEFT && kind <= WINDOW_CLOSE; }
// The grey push buttons of the tool boxes: "Select extensions", "Search" and
// the seven case and numbering buttons.
inline bool is_tool_button(u8 kind) {
    return kind == BUTTON_SELECT_EXTENSIONS || (kind >= BUTTON_SEARCH_APPLY && kind <= BUTTON_INDEX_1);
}

extern Element element_table[ELEMENT_COUNT];
// The text an element of this kind shows: the buttons, toggles, the check box
// and the two captions ("" for the search field, which shows its own text).
// (0, null) for kinds without a label.
Str element_label(u8 kind);

// Restores the static table (clears links, lines and rectangles), then derives
// parent, prev, next and ELEMENT_HAS_CHILDREN from the depths.
void init_element_tree();
