// elements.cpp - the fixed table of 46 interface elements and its tree links.
//
// The static table holds kind, flags, placement, depth, margins and paddings;
// init_element_tree copies it into element_table and derives the links, so a
// call always starts from the same clean table.
#include <string.h>

#include "ui/elements.h"

// Supplies the interface tree as constant data in preorder, each row followed by its descendants,
// so that depth alone is enough to rebuild the hierarchy. init_element_tree has to run before
// layout: it fills the shared element_table, and the layout code then follows the links and writes
// rectangles and line numbers into the same entries. Labels are looked up separately by kind, both
// for measuring and for display. The short names here only keep the table rows readable; CODE has
// the same bit value as NHR, so it belongs in the placement argument and not among the flags.
enum : u8 {
    NHR = ELEMENT_NO_HOVER_REPAINT,
    GX = ELEMENT_GROW_X,
    GY = ELEMENT_GROW_Y,
    FILL = ELEMENT_FILL_LINE,
    CENTER = ELEMENT_CENTER_IN_LINE,
    BRB = ELEMENT_BREAK_BEFORE,
    BRA = ELEMENT_BREAK_AFTER,
    CODE = ELEMENT_PLACED_BY_CODE,
};

// Initialises Element by position, so a change to the order of its fields must be repeated here.
// The four zeros stand for line, next, prev and parent. Margins and paddings are given as top,
// bottom, left, right, matching the SIDE_ indices.
#define EL(kind, flags, placement, depth, mt, mb, ml, mr, pt, pb, pl, pr)                                 \
    Element {                                                                                             \
        kind, flags, placement, depth, 0, 0, 0, 0, Rect{0, 0, 0, 0}, {mt, mb, ml, mr}, { pt, pb, pl, pr } \
    }

// A row's position is its slot number, so the order must match the SLOT_ names; the kind is a
// separate numbering (slot 9 holds TOPBAR, whose value is 16). Children must come directly after
// their parent, because layout takes slot + 1 as the first child. A row left out would shift the
// later slots and leave a zeroed entry of depth 0 at the end.
static const Element static_table[ELEMENT_COUNT] = {
    /*  0 */ EL(NONE, NHR, 0, 0, 0, 0, 0, 0, 8, 8, 8, 8),
    /*  1 */ EL(WINDOW_SCALE_LEFT, 0, CODE, 1, 0, 0, 0, 0, 0, 0, 0, 0),
    /*  2 */ EL(WINDOW_SCALE_RIGHT, 0, CODE, 1, 0, 0, 0, 0, 0, 0, 0, 0),
    /*  3 */ EL(WINDOW_SCALE_TOP, 0, CODE, 1, 0, 0, 0, 0, 0, 0, 0, 0),
    /*  4 */ EL(WINDOW_SCALE_BOTTOM, 0, CODE, 1, 0, 0, 0, 0, 0, 0, 0, 0),
    /*  5 */ EL(WINDOW_SCALE_TOP_LEFT, 0, CODE, 1, 0, 0, 0, 0, 0, 0, 0, 0),
    /*  6 */ EL(WINDOW_SCALE_TOP_RIGHT, 0, CODE, 1, 0, 0, 0, 0, 0, 0, 0, 0),
    /*  7 */ EL(WINDOW_SCALE_BOTTOM_LEFT, 0, CODE, 1, 0, 0, 0, 0, 0, 0, 0, 0),
    /*  8 */ EL(WINDOW_SCALE_BOTTOM_RIGHT, 0, CODE, 1, 0, 0, 0, 0, 0, 0, 0, 0),
    /*  9 */ EL(TOPBAR, NHR | GX | BRA, 0, 1, 4, 4, 4, 4, 0, 0, 0, 0),
    /* 10 */ EL(WINDOW_MOVE, GX, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0),
    /* 11 */ EL(WINDOW_ALWAYS_ON_TOP, CENTER, 0, 2, 4, 4, 4, 4, 0, 0, 0, 0),
    /* 12 */ EL(WINDOW_MINIMIZE, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0),
    /* 13 */ EL(WINDOW_WINDOWIZE, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0),
    /* 14 */ EL(WINDOW_MAXIMIZE, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0),
    /* 15 */ EL(WINDOW_FULLSCREEN, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0),
    /* 16 */ EL(WINDOW_CLOSE, 0, 0, 2, 4, 4, 4, 4, 0, 0, 0, 0),
    /* 17 */ EL(BOX, NHR | GX | FILL, 0, 1, 4, 4, 4, 4, 10, 10, 10, 10),
    /* 18 */ EL(BUTTON_RESTORE, 0, 0, 2, 4, 4, 4, 4, 5, 5, 10, 10),
    /* 19 */ EL(BUTTON_REVERT, 0, 0, 2, 4, 4, 4, 4, 5, 5, 10, 10),
    /* 20 */ EL(BUTTON_SAVE, 0, 0, 2, 4, 4, 4, 4, 5, 5, 10, 10),
    /* 21 */ EL(TEXT_SORT_BY, NHR | CENTER | BRB, 0, 2, 4, 4, 4, 4, 0, 0, 0, 0),
    /* 22 */ EL(TOGGLE_SORT_ADDED, 0, 0, 2, 0, 0, 0, 0, 5, 5, 10, 10),
    /* 23 */ EL(TOGGLE_SORT_OLD_NAME, 0, 0, 2, 0, 0, 0, 0, 5, 5, 10, 10),
    /* 24 */ EL(TOGGLE_SORT_NEW_NAME, 0, 0, 2, 0, 0, 0, 0, 5, 5, 10, 10),
    /* 25 */ EL(TOGGLE_SORT_EXTENSION, 0, 0, 2, 0, 0, 0, 0, 5, 5, 10, 10),
    /* 26 */ EL(BOX, NHR | GX | FILL, 0, 1, 4, 4, 4, 4, 10, 10, 10, 10),
    /* 27 */ EL(CHECKBOX_LOCK_EXTENSIONS, CENTER, 0, 2, 4, 4, 4, 4, 0, 0, 0, 0),
    /* 28 */ EL(BUTTON_SELECT_EXTENSIONS, CENTER, 0, 2, 4, 4, 4, 4, 5, 5, 10, 10),
    /* 29 */ EL(TEXT_SEARCH, NHR | CENTER | BRB, 0, 2, 4, 4, 4, 4, 0, 0, 0, 0),
    /* 30 */ EL(INPUT_SEARCH, GX, 0, 2, 4, 4, 4, 4, 5, 5, 7, 7),
    /* 31 */ EL(BUTTON_SEARCH_APPLY, 0, 0, 2, 4, 4, 4, 4, 5, 5, 10, 10),
    /* 32 */ EL(BOX, NHR | GX | FILL, 0, 1, 4, 4, 4, 4, 10, 10, 10, 10),
    /* 33 */ EL(BUTTON_UPPERCASE, GX, 0, 2, 4, 4, 4, 4, 5, 5, 10, 10),
    /* 34 */ EL(BUTTON_LOWERCASE, GX, 0, 2, 4, 4, 4, 4, 5, 5, 10, 10),
    /* 35 */ EL(BUTTON_TITLECASE, GX | BRA, 0, 2, 4, 4, 4, 4, 5, 5, 10, 10),
    /* 36 */ EL(BUTTON_INCREMENTAL_0, GX, 0, 2, 4, 4, 4, 4, 5, 5, 10, 10),
    /* 37 */ EL(BUTTON_INCREMENTAL_1, GX, 0, 2, 4, 4, 4, 4, 5, 5, 10, 10),
    /* 38 */ EL(BUTTON_INDEX_0, GX, 0, 2, 4, 4, 4, 4, 5, 5, 10, 10),
    /* 39 */ EL(BUTTON_INDEX_1, GX, 0, 2, 4, 4, 4, 4, 5, 5, 10, 10),
    /* 40 */ EL(EDITOR, NHR | GX | GY | BRB, 0, 1, 4, 4, 4, 4, 0, 0, 0, 0),
    /* 41 */ EL(EDIT_DELETE, 0, CODE, 2, 0, 0, 0, 0, 0, 0, 0, 0),
    /* 42 */ EL(EDIT_LEFT, 0, CODE, 2, 0, 0, 0, 0, 0, 0, 0, 0),
    /* 43 */ EL(EDIT_RESIZER, 0, CODE, 2, 0, 0, 0, 0, 0, 0, 0, 0),
    /* 44 */ EL(EDIT_RIGHT, 0, CODE, 2, 0, 0, 0, 0, 0, 0, 0, 0),
    /* 45 */ EL(EDIT_SCROLLBAR, 0, CODE, 2, 0, 0, 0, 0, 0, 0, 0, 0),
};

#undef EL

// All zero until init_element_tree fills it.
Element element_table[ELEMENT_COUNT];

// The argument must be a string literal: sizeof then counts the characters and the terminator, so
// "Search" gives 7 - 1 = 6. For a pointer it would give the pointer's size.
#define LABEL(text) \
    Str { (i64)sizeof(text) - 1, text }

// Expects a kind, not a slot: 31 as a kind is BUTTON_LOWERCASE, while slot 31 is the search
// button.
Str element_label(u8 kind) {
    switch (kind) {
    case BUTTON_RESTORE:
        return LABEL("Restore original names");
    case BUTTON_REVERT:
        return LABEL("Revert changes");
    case BUTTON_SAVE:
        return LABEL("Apply changes");
    case TEXT_SORT_BY:
        return LABEL("Sort by:");
    case TOGGLE_SORT_ADDED:
        return LABEL("Added");
    case TOGGLE_SORT_OLD_NAME:
        return LABEL("Old name");
    case TOGGLE_SORT_NEW_NAME:
        return LABEL("New name");
    case TOGGLE_SORT_EXTENSION:
        return LABEL("File type");
    case CHECKBOX_LOCK_EXTENSIONS:
        return LABEL("Lock file extensions");
    case BUTTON_SELECT_EXTENSIONS:
        return LABEL("Select extensions");
    case TEXT_SEARCH:
        return LABEL("Search:");
    case INPUT_SEARCH:
        return LABEL("");  // the search field shows its own text
    case BUTTON_SEARCH_APPLY:
        return LABEL("Search");
    case BUTTON_LOWERCASE:
        return LABEL("lower case");
    case BUTTON_UPPERCASE:
        return LABEL("UPPER CASE");
    case BUTTON_TITLECASE:
        return LABEL("Title Case");
    case BUTTON_INCREMENTAL_0:
        return LABEL("+ Incremental (0)");
    case BUTTON_INDEX_0:
        return LABEL("+ Index (0)");
    case BUTTON_INCREMENTAL_1:
        return LABEL("+ Incremental (1)");
    case BUTTON_INDEX_1:
        return LABEL("+ Index (1)");
    default:
        // layout_element checks for this null pointer and skips measuring the text.
        return Str{0, nullptr};
    }
}
#undef LABEL

// Links the children of slot e (the slots after it at depth + 1, up to the
// first slot that is not deeper than e) and recurses into each of them.
static void link_children(u16 e) {
    u8 depth = element_table[e].depth;
    // 0 can mean "no sibling" because slot 0 is the root, which has none.
    u16 prev = 0;
    for (u16 s = e + 1; s < ELEMENT_COUNT && element_table[s].depth > depth; s++) {
        // Deeper slots were already linked by the recursive call for their own parent: at the
        // root, slots 10 to 16 are skipped because the call for slot 9 handled them.
        if (element_table[s].depth != depth + 1) continue;
        // The root's own parent also stays 0, so a walk upwards has to stop at slot 0 itself.
        element_table[s].parent = e;
        element_table[s].prev = prev;
        // A sibling's next is filled in only once the following one is found, so the last child
        // keeps the 0 copied from the static table.
        if (prev) element_table[prev].next = s;
        element_table[e].flags |= ELEMENT_HAS_CHILDREN;
        prev = s;
        link_children(s);
    }
}

void init_element_tree() {
    // This also wipes the rectangles, so layout_all must run again before positions are used.
    memcpy(element_table, static_table, sizeof element_table);
    // One call reaches the whole table, since every row after the root has a depth of at least 1.
    link_children(0);
}
