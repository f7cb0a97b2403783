// The element table's tree links and labels.
#include <gtest/gtest.h>

#include "tests/test_support.h"
#include "ui/elements.h"

// Checks the global element_table after init_element_tree has built it: the links between
// elements, the static values of sample rows, the slot order, and the label text that
// element_label gives for a kind. The table is one flat array in depth-first order, so an
// element's first child is the slot right after it and the other children are reached through
// next. The table is shared and writable, so each test that reads it calls init_element_tree
// first.
static std::vector<u16> children(u16 slot) {
    std::vector<u16> out;
    // Without the flag the slot after this one is not a child: slot 10 is a leaf, and starting at
    // 11 would report its own siblings as its children.
    if (!(element_table[slot].flags & ELEMENT_HAS_CHILDREN)) return out;
    // Slot 0 is the root and nobody's sibling, so a next of 0 can mark the end of the chain. For
    // slot 9 the walk starts at 10 and stops after 16.
    for (u16 c = slot + 1; c; c = element_table[c].next) out.push_back(c);
    return out;
}

// The expected lists show siblings skipping over whole subtrees: the root's list goes from 9 to 17
// because 10 to 16 belong to 9.
TEST(ElementTree, LinksFollowTheDepths) {
    init_element_tree();
    using V = std::vector<u16>;
    EXPECT_EQ(children(0), (V{1, 2, 3, 4, 5, 6, 7, 8, 9, 17, 26, 32, 40}));
    EXPECT_EQ(children(9), (V{10, 11, 12, 13, 14, 15, 16}));
    EXPECT_EQ(children(17), (V{18, 19, 20, 21, 22, 23, 24, 25}));
    EXPECT_EQ(children(26), (V{27, 28, 29, 30, 31}));
    EXPECT_EQ(children(32), (V{33, 34, 35, 36, 37, 38, 39}));
    EXPECT_EQ(children(40), (V{41, 42, 43, 44, 45}));

    // The six slots that have children. The loop checks the links children() does not follow,
    // parent and prev.
    const u16 parents[] = {0, 9, 17, 26, 32, 40};
    for (u16 p : parents) {
        V kids = children(p);
        for (size_t i = 0; i < kids.size(); i++) {
            const Element& e = element_table[kids[i]];
            EXPECT_EQ(e.parent, p) << "slot " << kids[i];
            // The first child has a prev of 0, as the last has a next of 0. Under the root, 0 is
            // also the parent, so there only the field tells the two meanings apart.
            EXPECT_EQ(e.prev, i ? kids[i - 1] : 0) << "slot " << kids[i];
        }
        EXPECT_EQ(element_table[kids.back()].next, 0);
    }
    // Goes over the whole table, so a flag set on a leaf fails here too, which the walks above
    // would not notice.
    for (u16 s = 0; s < ELEMENT_COUNT; s++) {
        bool has = (element_table[s].flags & ELEMENT_HAS_CHILDREN) != 0;
        bool expected = s == 0 || s == 9 || s == 17 || s == 26 || s == 32 || s == 40;
        EXPECT_EQ(has, expected) << "slot " << s;
    }
}

// Spoils one field of each sort, a rectangle, a line number, a link and a flag, then expects a
// second init to bring them all back. An init that only filled in missing values or added flags
// would leave the changes in place.
TEST(ElementTree, InitRestoresTheStaticTable) {
    init_element_tree();
    element_table[SLOT_INPUT_SEARCH].rect = Rect{1, 2, 3, 4};
    element_table[SLOT_INPUT_SEARCH].line = 3;
    element_table[SLOT_MINIMIZE].next = SLOT_EDITOR;
    element_table[SLOT_MINIMIZE].flags |= ELEMENT_HAS_CHILDREN;
    init_element_tree();
    EXPECT_EQ(element_table[SLOT_INPUT_SEARCH].rect.w, 0);
    EXPECT_EQ(element_table[SLOT_INPUT_SEARCH].line, 0);
    EXPECT_EQ(element_table[SLOT_MINIMIZE].next, SLOT_WINDOWIZE);
    // Compared with 0 as a whole: the child flag added above must be gone, and no other flag may
    // have appeared.
    EXPECT_EQ(element_table[SLOT_MINIMIZE].flags, 0);
}

TEST(ElementTable, SampleRowsAndLabels) {
    init_element_tree();
    const Element& search = element_table[SLOT_INPUT_SEARCH];
    EXPECT_EQ(search.kind, INPUT_SEARCH);
    EXPECT_EQ(search.flags, ELEMENT_GROW_X);
    EXPECT_EQ(search.padding[SIDE_LEFT], 7);
    EXPECT_EQ(search.padding[SIDE_TOP], 5);
    const Element& editor = element_table[SLOT_EDITOR];
    EXPECT_EQ(editor.kind, EDITOR);
    // Flags are compared for equality, not tested bit by bit, so an extra flag fails just as a
    // missing one does.
    EXPECT_EQ(editor.flags,
              ELEMENT_NO_HOVER_REPAINT | ELEMENT_GROW_X | ELEMENT_GROW_Y | ELEMENT_BREAK_BEFORE | ELEMENT_HAS_CHILDREN);
    EXPECT_EQ(element_table[SLOT_EDIT_RIGHT].kind, EDIT_RIGHT);
    EXPECT_EQ(element_table[SLOT_BUTTON_UPPERCASE].kind, BUTTON_UPPERCASE);
    EXPECT_EQ(element_table[SLOT_BUTTON_LOWERCASE].kind, BUTTON_LOWERCASE);
    EXPECT_EQ(element_table[SLOT_BUTTON_INCREMENTAL_1].kind, BUTTON_INCREMENTAL_1);
    EXPECT_EQ(element_table[SLOT_BUTTON_INDEX_0].kind, BUTTON_INDEX_0);
    EXPECT_EQ(element_table[SLOT_BUTTON_TITLECASE].flags, ELEMENT_GROW_X | ELEMENT_BREAK_AFTER);
    EXPECT_EQ(element_table[SLOT_TEXT_SORT_BY].flags,
              ELEMENT_NO_HOVER_REPAINT | ELEMENT_CENTER_IN_LINE | ELEMENT_BREAK_BEFORE);
    EXPECT_EQ(element_table[SLOT_TOGGLE_SORT_ADDED].margin[SIDE_TOP], 0);
    EXPECT_EQ(element_table[SLOT_ROOT].padding[SIDE_RIGHT], 8);
    for (u16 s = 0; s < ELEMENT_COUNT; s++) {
        // The window's scale handles (slots 1 to 8) and the editor's parts (slot 41 to the end)
        // are placed by code. The editor itself, slot 40, is not among them.
        u8 expected = (s >= SLOT_SCALE_LEFT && s <= SLOT_SCALE_BOTTOM_RIGHT) || s >= SLOT_EDIT_DELETE
                          ? ELEMENT_PLACED_BY_CODE
                          : 0;
        EXPECT_EQ(element_table[s].placement, expected) << "slot " << s;
    }
}

// A slot is a position in the table and a kind says what stands there. Several slots may share a
// kind, as the three BOX rows do, so both are listed.
TEST(ElementTable, EverySlotNameNamesItsElement) {
    const struct {
        u16 slot;
        u8 kind;
    } cases[] = {
        {SLOT_ROOT, NONE},
        {SLOT_SCALE_LEFT, WINDOW_SCALE_LEFT},
        {SLOT_SCALE_RIGHT, WINDOW_SCALE_RIGHT},
        {SLOT_SCALE_TOP, WINDOW_SCALE_TOP},
        {SLOT_SCALE_BOTTOM, WINDOW_SCALE_BOTTOM},
        {SLOT_SCALE_TOP_LEFT, WINDOW_SCALE_TOP_LEFT},
        {SLOT_SCALE_TOP_RIGHT, WINDOW_SCALE_TOP_RIGHT},
        {SLOT_SCALE_BOTTOM_LEFT, WINDOW_SCALE_BOTTOM_LEFT},
        {SLOT_SCALE_BOTTOM_RIGHT, WINDOW_SCALE_BOTTOM_RIGHT},
        {SLOT_TOPBAR, TOPBAR},
        {SLOT_WINDOW_MOVE, WINDOW_MOVE},
        {SLOT_ALWAYS_ON_TOP, WINDOW_ALWAYS_ON_TOP},
        {SLOT_MINIMIZE, WINDOW_MINIMIZE},
        {SLOT_WINDOWIZE, WINDOW_WINDOWIZE},
        {SLOT_MAXIMIZE, WINDOW_MAXIMIZE},
        {SLOT_FULLSCREEN, WINDOW_FULLSCREEN},
        {SLOT_CLOSE, WINDOW_CLOSE},
        {SLOT_BOX_NAMES, BOX},
        {SLOT_BUTTON_RESTORE, BUTTON_RESTORE},
        {SLOT_BUTTON_REVERT, BUTTON_REVERT},
        {SLOT_BUTTON_SAVE, BUTTON_SAVE},
        {SLOT_TEXT_SORT_BY, TEXT_SORT_BY},
        {SLOT_TOGGLE_SORT_ADDED, TOGGLE_SORT_ADDED},
        {SLOT_TOGGLE_SORT_OLD_NAME, TOGGLE_SORT_OLD_NAME},
        {SLOT_TOGGLE_SORT_NEW_NAME, TOGGLE_SORT_NEW_NAME},
        {SLOT_TOGGLE_SORT_EXTENSION, TOGGLE_SORT_EXTENSION},
        {SLOT_BOX_SELECT, BOX},
        {SLOT_CHECKBOX_LOCK_EXTENSIONS, CHECKBOX_LOCK_EXTENSIONS},
        {SLOT_BUTTON_SELECT_EXTENSIONS, BUTTON_SELECT_EXTENSIONS},
        {SLOT_TEXT_SEARCH, TEXT_SEARCH},
        {SLOT_INPUT_SEARCH, INPUT_SEARCH},
        {SLOT_BUTTON_SEARCH_APPLY, BUTTON_SEARCH_APPLY},
        {SLOT_BOX_TRANSFORMS, BOX},
        {SLOT_BUTTON_UPPERCASE, BUTTON_UPPERCASE},
        {SLOT_BUTTON_LOWERCASE, BUTTON_LOWERCASE},
        {SLOT_BUTTON_TITLECASE, BUTTON_TITLECASE},
        {SLOT_BUTTON_INCREMENTAL_0, BUTTON_INCREMENTAL_0},
        {SLOT_BUTTON_INCREMENTAL_1, BUTTON_INCREMENTAL_1},
        {SLOT_BUTTON_INDEX_0, BUTTON_INDEX_0},
        {SLOT_BUTTON_INDEX_1, BUTTON_INDEX_1},
        {SLOT_EDITOR, EDITOR},
        {SLOT_EDIT_DELETE, EDIT_DELETE},
        {SLOT_EDIT_LEFT, EDIT_LEFT},
        {SLOT_EDIT_RESIZER, EDIT_RESIZER},
        {SLOT_EDIT_RIGHT, EDIT_RIGHT},
        {SLOT_EDIT_SCROLLBAR, EDIT_SCROLLBAR},
    };
    init_element_tree();
    // Must stop the test on a mismatch, because the loop below indexes cases up to ELEMENT_COUNT.
    // It also makes a newly added slot fail until it gets a row here.
    ASSERT_EQ(sizeof cases / sizeof cases[0], (size_t)ELEMENT_COUNT);
    for (u16 i = 0; i < ELEMENT_COUNT; i++) {
        // Together with the size check this proves that the slot names cover 0 to ELEMENT_COUNT -
        // 1 without gaps or duplicates.
        EXPECT_EQ(cases[i].slot, i) << "the names are in table order";
        EXPECT_EQ(element_table[cases[i].slot].kind, cases[i].kind) << "slot " << cases[i].slot;
    }
    // The three boxes are told apart by what they hold.
    EXPECT_EQ(element_table[SLOT_BUTTON_RESTORE].parent, SLOT_BOX_NAMES);
    EXPECT_EQ(element_table[SLOT_CHECKBOX_LOCK_EXTENSIONS].parent, SLOT_BOX_SELECT);
    EXPECT_EQ(element_table[SLOT_BUTTON_UPPERCASE].parent, SLOT_BOX_TRANSFORMS);
}

// Labels are looked up by kind alone, so this test needs no element tree. The last row asks for a
// kind just past EDIT_SCROLLBAR, which must give no label instead of reading something unrelated.
TEST(ElementTable, LabelTextOfEveryKind) {
    const struct {
        u8 kind;
        const char* text;  // null: the kind has no label
    } cases[] = {
        {BUTTON_RESTORE, "Restore original names"},
        {BUTTON_REVERT, "Revert changes"},
        {BUTTON_SAVE, "Apply changes"},
        {TEXT_SORT_BY, "Sort by:"},
        {TOGGLE_SORT_ADDED, "Added"},
        {TOGGLE_SORT_OLD_NAME, "Old name"},
        {TOGGLE_SORT_NEW_NAME, "New name"},
        {TOGGLE_SORT_EXTENSION, "File type"},
        {CHECKBOX_LOCK_EXTENSIONS, "Lock file extensions"},
        {BUTTON_SELECT_EXTENSIONS, "Select extensions"},
        {TEXT_SEARCH, "Search:"},
        {INPUT_SEARCH, ""},
        {BUTTON_SEARCH_APPLY, "Search"},
        {BUTTON_LOWERCASE, "lower case"},
        {BUTTON_UPPERCASE, "UPPER CASE"},
        {BUTTON_TITLECASE, "Title Case"},
        {BUTTON_INCREMENTAL_0, "+ Incremental (0)"},
        {BUTTON_INDEX_0, "+ Index (0)"},
        {BUTTON_INCREMENTAL_1, "+ Incremental (1)"},
        {BUTTON_INDEX_1, "+ Index (1)"},
        {NONE, nullptr},
        {WINDOW_CLOSE, nullptr},
        {TOPBAR, nullptr},
        {BOX, nullptr},
        {EDITOR, nullptr},
        {EDIT_RIGHT, nullptr},
        {EDIT_SCROLLBAR + 1, nullptr},
    };
    for (const auto& c : cases) {
        Str label = element_label(c.kind);
        // Tests the pointer, not the length: having no label means null data and a length of 0,
        // while a kind with a label must return data that is not null.
        if (!c.text) {
            EXPECT_EQ(label.data, nullptr) << "kind " << int(c.kind);
            EXPECT_EQ(label.len, 0) << "kind " << int(c.kind);
        } else {
            // Stops here on null data, before from_str turns the label into a string. The cast to
            // int makes the message show the kind as a number, since a u8 would print as a
            // character.
            ASSERT_NE(label.data, nullptr) << "kind " << int(c.kind);
            EXPECT_EQ(from_str(label), c.text) << "kind " << int(c.kind);
        }
    }
}
