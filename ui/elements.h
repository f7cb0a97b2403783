// elements.h - the fixed table of the interface elements.
//
// The program and the tests use slots by their SLOT_ names only.
#pragma once

#include "os/os.h"
#include "render/font.h"

// What an element is, for drawing, the cursor and the frame's handling: most
// elements are told apart by their slot; these codes group the alike.
enum : u8 {
    KIND_NONE = 0,           // containers (the root, the top bar, the editor): nothing of their own
    KIND_SCALE_HANDLE = 1,   // the eight invisible handles along the window's edges and corners
    KIND_MOVE_AREA = 2,      // the title, which moves the window
    KIND_WINDOW_BUTTON = 3,  // always on top, minimize, the three modes, close
    KIND_BOX = 4,            // a group box around tools
    KIND_BUTTON = 5,         // the coloured buttons of the names box
    KIND_TOOL_BUTTON = 6,    // the grey push buttons of the tool boxes
    KIND_TOGGLE = 7,         // the sort toggles, the filter of the rows and the search field's three
    KIND_CHECKBOX = 8,
    KIND_CAPTION = 9,       // a text in front of a group of tools
    KIND_INPUT = 10,        // the search field and the fill line's field
    KIND_EDITOR_PART = 11,  // the five parts of the name editor
    KIND_PALETTE = 12,      // the command palette, over the editor while it is open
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

// The one table of the interface elements, in layout order: a new element
// is one line here (its slot name, kind, label, flags, placement, depth,
// margins top, bottom, left, right and paddings top, bottom, left, right),
// plus what it does in ui/actions.cpp and how it is drawn in paint/. The
// parent of a slot is the nearest slot before it that is one level shallower
// (see init_element_tree). The search field's three toggles sit inside its
// right end (children placed by code); the fill line (the caption, the field
// and "Fill" after "Search") takes room only while it is open.
#define ELEMENT_TABLE(X)                                                                                       \
    X(ROOT, KIND_NONE, "", NHR, 0, 0, 0, 0, 0, 0, 8, 8, 8, 8)                                                  \
    X(SCALE_LEFT, KIND_SCALE_HANDLE, "", 0, CODE, 1, 0, 0, 0, 0, 0, 0, 0, 0)                                   \
    X(SCALE_RIGHT, KIND_SCALE_HANDLE, "", 0, CODE, 1, 0, 0, 0, 0, 0, 0, 0, 0)                                  \
    X(SCALE_TOP, KIND_SCALE_HANDLE, "", 0, CODE, 1, 0, 0, 0, 0, 0, 0, 0, 0)                                    \
    X(SCALE_BOTTOM, KIND_SCALE_HANDLE, "", 0, CODE, 1, 0, 0, 0, 0, 0, 0, 0, 0)                                 \
    X(SCALE_TOP_LEFT, KIND_SCALE_HANDLE, "", 0, CODE, 1, 0, 0, 0, 0, 0, 0, 0, 0)                               \
    X(SCALE_TOP_RIGHT, KIND_SCALE_HANDLE, "", 0, CODE, 1, 0, 0, 0, 0, 0, 0, 0, 0)                              \
    X(SCALE_BOTTOM_LEFT, KIND_SCALE_HANDLE, "", 0, CODE, 1, 0, 0, 0, 0, 0, 0, 0, 0)                            \
    X(SCALE_BOTTOM_RIGHT, KIND_SCALE_HANDLE, "", 0, CODE, 1, 0, 0, 0, 0, 0, 0, 0, 0)                           \
    X(TOPBAR, KIND_NONE, "", NHR | GX | BRA, 0, 1, 4, 4, 4, 4, 0, 0, 0, 0)                                     \
    X(WINDOW_MOVE, KIND_MOVE_AREA, "", GX, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0)                                       \
    X(BUTTON_CANCEL_WORK, KIND_TOOL_BUTTON, "Cancel", CENTER, 0, 2, 0, 0, 4, 4, 6, 6, 10,                      \
      10) /* while long work shows its progress */                                                             \
    X(MESSAGE_FINISH, KIND_TOOL_BUTTON, "Finish", CENTER, 0, 2, 0, 0, 4, 0, 6, 6, 10,                          \
      10) /* beside the message of a stopped Apply */                                                          \
    X(MESSAGE_TAKE_BACK, KIND_TOOL_BUTTON, "Take back", CENTER, 0, 2, 0, 0, 4, 4, 6, 6, 10, 10)                \
    X(MESSAGE_DISMISS, KIND_TOOL_BUTTON, "", CENTER, 0, 2, 0, 0, 0, 0, 0, 0, 0,                                \
      0) /* takes no room without a message */                                                                 \
    X(BUTTON_ADD_FILES, KIND_TOOL_BUTTON, "Add files...", CENTER, 0, 2, 0, 0, 0, 4, 6, 6, 10, 10)              \
    X(TOGGLE_FILTER, KIND_TOGGLE, "", CENTER, 0, 2, 0, 0, 0, 0, 0, 0, 0,                                       \
      0) /* which rows show, while there are rows */                                                           \
    X(ALWAYS_ON_TOP, KIND_WINDOW_BUTTON, "", CENTER, 0, 2, 4, 4, 4, 4, 0, 0, 0, 0)                             \
    X(MINIMIZE, KIND_WINDOW_BUTTON, "", 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0)                                       \
    X(WINDOWIZE, KIND_WINDOW_BUTTON, "", 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0)                                      \
    X(MAXIMIZE, KIND_WINDOW_BUTTON, "", 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0)                                       \
    X(FULLSCREEN, KIND_WINDOW_BUTTON, "", 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0)                                     \
    X(CLOSE, KIND_WINDOW_BUTTON, "", 0, 0, 2, 4, 4, 4, 4, 0, 0, 0, 0)                                          \
    X(BOX_NAMES, KIND_BOX, "", NHR | GX | FILL, 0, 1, 4, 4, 4, 4, 10, 10, 10,                                  \
      10) /* restore, revert, apply and the sort toggles */                                                    \
    X(BUTTON_RESTORE, KIND_BUTTON, "Restore original names", 0, 0, 2, 4, 4, 4, 4, 5, 5, 10, 10)                \
    X(BUTTON_REVERT, KIND_BUTTON, "Revert changes", 0, 0, 2, 4, 4, 4, 4, 5, 5, 10, 10)                         \
    X(BUTTON_SAVE, KIND_BUTTON, "Apply changes", 0, 0, 2, 4, 4, 4, 4, 5, 5, 10, 10)                            \
    X(TEXT_SORT_BY, KIND_CAPTION, "Sort by:", NHR | CENTER | BRB, 0, 2, 4, 4, 4, 4, 0, 0, 0, 0)                \
    X(TOGGLE_SORT_ADDED, KIND_TOGGLE, "Added", 0, 0, 2, 0, 0, 0, 0, 5, 5, 10, 10)                              \
    X(TOGGLE_SORT_OLD_NAME, KIND_TOGGLE, "Old name", 0, 0, 2, 0, 0, 0, 0, 5, 5, 10, 10)                        \
    X(TOGGLE_SORT_NEW_NAME, KIND_TOGGLE, "New name", 0, 0, 2, 0, 0, 0, 0, 5, 5, 10, 10)                        \
    X(TOGGLE_SORT_EXTENSION, KIND_TOGGLE, "File type", 0, 0, 2, 0, 0, 0, 0, 5, 5, 10, 10)                      \
    X(BOX_SELECT, KIND_BOX, "", NHR | GX | FILL, 0, 1, 4, 4, 4, 4, 10, 10, 10,                                 \
      10) /* the extension lock, "Select extensions" and the search */                                         \
    X(CHECKBOX_LOCK_EXTENSIONS, KIND_CHECKBOX, "Lock file extensions", CENTER, 0, 2, 4, 4, 4, 4, 0, 0, 0, 0)   \
    X(BUTTON_SELECT_EXTENSIONS, KIND_TOOL_BUTTON, "Select extensions", CENTER, 0, 2, 4, 4, 4, 4, 5, 5, 10, 10) \
    X(TEXT_SEARCH, KIND_CAPTION, "Search:", NHR | CENTER | BRB, 0, 2, 4, 4, 4, 4, 0, 0, 0, 0)                  \
    X(INPUT_SEARCH, KIND_INPUT, "", GX, 0, 2, 4, 4, 4, 4, 5, 5, 7, 7)                                          \
    X(TOGGLE_SEARCH_REGEX, KIND_TOGGLE, ".*", 0, CODE, 3, 0, 0, 0, 0, 2, 2, 4, 4)                              \
    X(TOGGLE_SEARCH_CASE, KIND_TOGGLE, "Aa", 0, CODE, 3, 0, 0, 0, 0, 2, 2, 4, 4)                               \
    X(TOGGLE_TEMPLATE, KIND_TOGGLE, "{}", 0, CODE, 3, 0, 0, 0, 0, 2, 2, 4, 4)                                  \
    X(BUTTON_SEARCH_APPLY, KIND_TOOL_BUTTON, "Search", 0, 0, 2, 4, 4, 4, 4, 5, 5, 10, 10)                      \
    X(TEXT_TEMPLATE, KIND_CAPTION, "Fill:", NHR | CENTER | BRB, 0, 2, 4, 4, 4, 4, 0, 0, 0, 0)                  \
    X(INPUT_TEMPLATE, KIND_INPUT, "", GX, 0, 2, 4, 4, 4, 4, 5, 5, 7, 7)                                        \
    X(BUTTON_TEMPLATE_APPLY, KIND_TOOL_BUTTON, "Fill", 0, 0, 2, 4, 4, 4, 4, 5, 5, 10, 10)                      \
    X(BOX_TRANSFORMS, KIND_BOX, "", NHR | GX | FILL, 0, 1, 4, 4, 4, 4, 10, 10, 10,                             \
      10) /* the case and numbering buttons */                                                                 \
    X(BUTTON_UPPERCASE, KIND_TOOL_BUTTON, "UPPER CASE", GX, 0, 2, 4, 4, 4, 4, 5, 5, 10, 10)                    \
    X(BUTTON_LOWERCASE, KIND_TOOL_BUTTON, "lower case", GX, 0, 2, 4, 4, 4, 4, 5, 5, 10, 10)                    \
    X(BUTTON_TITLECASE, KIND_TOOL_BUTTON, "Title Case", GX, 0, 2, 4, 4, 4, 4, 5, 5, 10, 10)                    \
    X(CHECKBOX_COMPANIONS, KIND_CHECKBOX, "Companion files", CENTER | BRA, 0, 2, 4, 4, 8, 4, 0, 0, 0, 0)       \
    X(BUTTON_INCREMENTAL_0, KIND_TOOL_BUTTON, "+ Incremental (0)", GX, 0, 2, 4, 4, 4, 4, 5, 5, 10, 10)         \
    X(BUTTON_INCREMENTAL_1, KIND_TOOL_BUTTON, "+ Incremental (1)", GX, 0, 2, 4, 4, 4, 4, 5, 5, 10, 10)         \
    X(BUTTON_INDEX_0, KIND_TOOL_BUTTON, "+ Index (0)", GX, 0, 2, 4, 4, 4, 4, 5, 5, 10, 10)                     \
    X(BUTTON_INDEX_1, KIND_TOOL_BUTTON, "+ Index (1)", GX, 0, 2, 4, 4, 4, 4, 5, 5, 10, 10)                     \
    X(EDITOR, KIND_NONE, "", NHR | GX | GY | BRB, 0, 1, 4, 4, 4, 4, 0, 0, 0, 0)                                \
    X(EDIT_DELETE, KIND_EDITOR_PART, "", 0, CODE, 2, 0, 0, 0, 0, 0, 0, 0, 0)                                   \
    X(EDIT_LEFT, KIND_EDITOR_PART, "", 0, CODE, 2, 0, 0, 0, 0, 0, 0, 0, 0)                                     \
    X(EDIT_RESIZER, KIND_EDITOR_PART, "", 0, CODE, 2, 0, 0, 0, 0, 0, 0, 0, 0)                                  \
    X(EDIT_RIGHT, KIND_EDITOR_PART, "", 0, CODE, 2, 0, 0, 0, 0, 0, 0, 0, 0)                                    \
    X(EDIT_SCROLLBAR, KIND_EDITOR_PART, "", 0, CODE, 2, 0, 0, 0, 0, 0, 0, 0, 0)                                \
    X(PALETTE, KIND_PALETTE, "", NHR, CODE, 1, 0, 0, 0, 0, 0, 0, 0, 0) /* over the editor while open */

// Every slot by name: SLOT_ROOT, SLOT_SCALE_LEFT, ... in table order.
enum : u16 {
#define ELEMENT_SLOT_NAME(name, ...) SLOT_##name,
    ELEMENT_TABLE(ELEMENT_SLOT_NAME)
#undef ELEMENT_SLOT_NAME
        ELEMENT_COUNT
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
    MESSAGE_DISMISS_SIZE = 24,  // the box of the message's dismiss button, its bevel inset by 3
    ROW_HEIGHT = TEXT_ROW_HEIGHT,
    SCROLLBAR_PAD = 2,
    SCROLLBAR_MIN_THUMB = 10,
};
constexpr f32 CHECKBOX_BOX_FACTOR = 1.35f;
constexpr f32 CHECKBOX_GAP_FACTOR = 0.8f;

inline bool is_scale_handle(u8 kind) { return kind == KIND_SCALE_HANDLE; }
// The window chrome: the handles, the move area and the six window buttons.
inline bool is_window_chrome(u8 kind) {
    return kind == KIND_SCALE_HANDLE || kind == KIND_MOVE_AREA || kind == KIND_WINDOW_BUTTON;
}
// The grey push buttons of the tool boxes: "Select extensions", "Search" and
// the seven case and numbering buttons.
inline bool is_tool_button(u8 kind) { return kind == KIND_TOOL_BUTTON; }

extern Element element_table[ELEMENT_COUNT];
inline u16 slot_of(const Element* e) { return (u16)(e - element_table); }
// The sort order a sort toggle stands for (SORT_ADDED for any other slot).
u8 sort_mode_of_toggle(u16 slot);
// What the filter's toggle says for a FILTER_ mode.
Str filter_label(u8 mode);
// The filter's toggle is there while there are rows to filter (or a filter is on).
bool filter_toggle_wanted();
// The text an element shows: the buttons, toggles, the check box and the two
// captions. (0, null) for elements without a label (the search field shows
// its own text).
Str element_label(u16 slot);
// The slot's name as the table gives it ("EDIT_RIGHT"), for scripts and test output.
const char* element_slot_name(u16 slot);

// The fill line's three elements while it is closed: they take no room and
// draw nothing, so the window is laid out as without them.
bool element_hidden(u16 slot);
// The newest message is a stopped Apply's, with its Finish and Take back.
bool stopped_apply_offered();

// Restores the static table (clears links, lines and rectangles), then derives
// parent, prev, next and ELEMENT_HAS_CHILDREN from the depths.
void init_element_tree();
