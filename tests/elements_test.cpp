// The element table's tree links and labels.
#include <gtest/gtest.h>

#include "tests/test_support.h"
#include "ui/elements.h"

// Checks the global element table after init_element_tree has filled it: links between parents and
// children, flags, kinds, placement and labels. A parent's first child is the row right after it,
// and the other children follow through next until 0, which is the root's own slot and so can't be
// a sibling. The link test walks these lists with the helper here and then checks parent, prev and
// the children flag against the same lists. One test writes into the shared table, so each test
// that reads element_table calls init_element_tree first and doesn't depend on the order the tests
// run in.
static std::vector<u16> children(u16 slot) {
    std::vector<u16> out;
    // Without the flag, slot + 1 is some other element and not a child. For SLOT_PALETTE, the last
    // slot, it would even be past the end of the table.
    if (!(element_table[slot].flags & ELEMENT_HAS_CHILDREN)) return out;
    // The jump through next is what skips nested rows. Under SLOT_BOX_SELECT (32) the walk takes
    // 33, 34, 35 and 36, and then goes from SLOT_INPUT_SEARCH (36) straight to 40, because 37 to
    // 39 are that input's own children.
    for (u16 c = slot + 1; c; c = element_table[c].next) out.push_back(c);
    return out;
}

TEST(ElementTree, LinksFollowTheDepths) {
    init_element_tree();
    using V = std::vector<u16>;
    // The lists hold direct children only, in table order. The palette is last here because the
    // editor's next link has to step over the five editor parts that lie between the two in the
    // table.
    const V top_level = {SLOT_SCALE_LEFT,     SLOT_SCALE_RIGHT,     SLOT_SCALE_TOP,         SLOT_SCALE_BOTTOM,
                         SLOT_SCALE_TOP_LEFT, SLOT_SCALE_TOP_RIGHT, SLOT_SCALE_BOTTOM_LEFT, SLOT_SCALE_BOTTOM_RIGHT,
                         SLOT_TOPBAR,         SLOT_BOX_NAMES,       SLOT_BOX_SELECT,        SLOT_BOX_TRANSFORMS,
                         SLOT_EDITOR,         SLOT_PALETTE};
    EXPECT_EQ(children(SLOT_ROOT), top_level);
    EXPECT_EQ(children(SLOT_TOPBAR),
              (V{SLOT_WINDOW_MOVE, SLOT_BUTTON_CANCEL_WORK, SLOT_MESSAGE_FINISH, SLOT_MESSAGE_TAKE_BACK,
                 SLOT_MESSAGE_DISMISS, SLOT_BUTTON_ADD_FILES, SLOT_TOGGLE_FILTER, SLOT_ALWAYS_ON_TOP, SLOT_MINIMIZE,
                 SLOT_WINDOWIZE, SLOT_MAXIMIZE, SLOT_FULLSCREEN, SLOT_CLOSE}));
    EXPECT_EQ(children(SLOT_BOX_NAMES),
              (V{SLOT_BUTTON_RESTORE, SLOT_BUTTON_REVERT, SLOT_BUTTON_SAVE, SLOT_TEXT_SORT_BY, SLOT_TOGGLE_SORT_ADDED,
                 SLOT_TOGGLE_SORT_OLD_NAME, SLOT_TOGGLE_SORT_NEW_NAME, SLOT_TOGGLE_SORT_EXTENSION}));
    EXPECT_EQ(children(SLOT_BOX_SELECT),
              (V{SLOT_CHECKBOX_LOCK_EXTENSIONS, SLOT_BUTTON_SELECT_EXTENSIONS, SLOT_TEXT_SEARCH, SLOT_INPUT_SEARCH,
                 SLOT_BUTTON_SEARCH_APPLY, SLOT_TEXT_TEMPLATE, SLOT_INPUT_TEMPLATE, SLOT_BUTTON_TEMPLATE_APPLY}));
    // An element that takes input can be a parent too: these three toggles belong to the search
    // input, not to the box around it, so they are absent from the list above.
    EXPECT_EQ(children(SLOT_INPUT_SEARCH),
              (V{SLOT_TOGGLE_SEARCH_REGEX, SLOT_TOGGLE_SEARCH_CASE, SLOT_TOGGLE_TEMPLATE}));
    EXPECT_EQ(children(SLOT_BOX_TRANSFORMS),
              (V{SLOT_BUTTON_UPPERCASE, SLOT_BUTTON_LOWERCASE, SLOT_BUTTON_TITLECASE, SLOT_CHECKBOX_COMPANIONS,
                 SLOT_BUTTON_INCREMENTAL_0, SLOT_BUTTON_INCREMENTAL_1, SLOT_BUTTON_INDEX_0, SLOT_BUTTON_INDEX_1}));
    EXPECT_EQ(children(SLOT_EDITOR),
              (V{SLOT_EDIT_DELETE, SLOT_EDIT_LEFT, SLOT_EDIT_RESIZER, SLOT_EDIT_RIGHT, SLOT_EDIT_SCROLLBAR}));

    // These are all the slots that may have children. The last loop of this test fails for a
    // parent that isn't named here, so a new container has to be added to this list as well.
    const u16 parents[] = {SLOT_ROOT,         SLOT_TOPBAR,         SLOT_BOX_NAMES, SLOT_BOX_SELECT,
                           SLOT_INPUT_SEARCH, SLOT_BOX_TRANSFORMS, SLOT_EDITOR};
    for (u16 p : parents) {
        V kids = children(p);
        for (size_t i = 0; i < kids.size(); i++) {
            // The lists above prove only the next links. Here the way back is checked: each child
            // names its parent, and prev mirrors next.
            const Element& e = element_table[kids[i]];
            EXPECT_EQ(e.parent, p) << "slot " << kids[i];
            // The first child has prev 0, just as the last one has next 0. For the search input,
            // slot 37 has prev 0, slot 38 has 37 and slot 39 has 38.
            EXPECT_EQ(e.prev, i ? kids[i - 1] : 0) << "slot " << kids[i];
        }
        // back() needs a list that isn't empty, which holds as long as each slot in parents
        // carries the children flag, since the walk then takes at least slot + 1.
        EXPECT_EQ(element_table[kids.back()].next, 0);
    }
    // The flag is checked in both directions. A missing one would hide a whole list, and a stray
    // one would make the walk take the following row for a child.
    for (u16 s = 0; s < ELEMENT_COUNT; s++) {
        bool has = (element_table[s].flags & ELEMENT_HAS_CHILDREN) != 0;
        bool expected = false;
        for (u16 p : parents) expected = expected || s == p;
        EXPECT_EQ(has, expected) << "slot " << s;
    }
}

TEST(ElementTree, InitRestoresTheStaticTable) {
    init_element_tree();
    // The values written here differ from the static ones, so a field that init skipped would
    // show: the width is 3 before the second call and 0 after it.
    element_table[SLOT_INPUT_SEARCH].rect = Rect{1, 2, 3, 4};
    element_table[SLOT_INPUT_SEARCH].line = 3;
    // SLOT_EDITOR isn't even a child of the top bar, so a link left like this would lead a walk
    // out of its list.
    element_table[SLOT_MINIMIZE].next = SLOT_EDITOR;
    element_table[SLOT_MINIMIZE].flags |= ELEMENT_HAS_CHILDREN;
    // The second call must overwrite rows that are already filled. Setting bits on top of the old
    // flags, for example, would leave ELEMENT_HAS_CHILDREN on SLOT_MINIMIZE.
    init_element_tree();
    EXPECT_EQ(element_table[SLOT_INPUT_SEARCH].rect.w, 0);
    EXPECT_EQ(element_table[SLOT_INPUT_SEARCH].line, 0);
    EXPECT_EQ(element_table[SLOT_MINIMIZE].next, SLOT_WINDOWIZE);
    EXPECT_EQ(element_table[SLOT_MINIMIZE].flags, 0);
}

TEST(ElementTable, SampleRowsAndLabels) {
    init_element_tree();
    const Element& search = element_table[SLOT_INPUT_SEARCH];
    EXPECT_EQ(search.kind, KIND_INPUT);
    // Flags are compared as a whole and not bit by bit, so an extra flag fails the test just as a
    // missing one does.
    EXPECT_EQ(search.flags, ELEMENT_GROW_X | ELEMENT_HAS_CHILDREN);  // the toggles
    EXPECT_EQ(search.padding[SIDE_LEFT], 7);
    EXPECT_EQ(search.padding[SIDE_TOP], 5);
    const Element& editor = element_table[SLOT_EDITOR];
    EXPECT_EQ(editor.kind, KIND_NONE);
    EXPECT_EQ(editor.flags,
              ELEMENT_NO_HOVER_REPAINT | ELEMENT_GROW_X | ELEMENT_GROW_Y | ELEMENT_BREAK_BEFORE | ELEMENT_HAS_CHILDREN);
    EXPECT_EQ(element_table[SLOT_EDIT_RIGHT].kind, KIND_EDITOR_PART);
    EXPECT_EQ(element_table[SLOT_BUTTON_UPPERCASE].kind, KIND_TOOL_BUTTON);
    EXPECT_EQ(element_table[SLOT_BUTTON_LOWERCASE].kind, KIND_TOOL_BUTTON);
    EXPECT_EQ(element_table[SLOT_BUTTON_INCREMENTAL_1].kind, KIND_TOOL_BUTTON);
    EXPECT_EQ(element_table[SLOT_BUTTON_INDEX_0].kind, KIND_TOOL_BUTTON);
    EXPECT_EQ(element_table[SLOT_BUTTON_TITLECASE].flags, ELEMENT_GROW_X);
    // The companion switch ends the line of the case buttons.
    EXPECT_EQ(element_table[SLOT_CHECKBOX_COMPANIONS].flags, ELEMENT_CENTER_IN_LINE | ELEMENT_BREAK_AFTER);
    EXPECT_EQ(element_table[SLOT_TEXT_SORT_BY].flags,
              ELEMENT_NO_HOVER_REPAINT | ELEMENT_CENTER_IN_LINE | ELEMENT_BREAK_BEFORE);
    EXPECT_EQ(element_table[SLOT_TOGGLE_SORT_ADDED].margin[SIDE_TOP], 0);
    EXPECT_EQ(element_table[SLOT_ROOT].padding[SIDE_RIGHT], 8);
    for (u16 s = 0; s < ELEMENT_COUNT; s++) {
        // Three runs of slots are placed by code: the scale handles (1 to 8), the search toggles
        // (37 to 39), and everything from SLOT_EDIT_DELETE to the end (54 to 59), which includes
        // the palette. The comparisons rely on the slot order, so an element inserted into one of
        // these runs is expected to be placed by code too.
        u8 expected = (s >= SLOT_SCALE_LEFT && s <= SLOT_SCALE_BOTTOM_RIGHT) || s >= SLOT_EDIT_DELETE ||
                              (s >= SLOT_TOGGLE_SEARCH_REGEX && s <= SLOT_TOGGLE_TEMPLATE)
                          ? ELEMENT_PLACED_BY_CODE
                          : 0;
        EXPECT_EQ(element_table[s].placement, expected) << "slot " << s;
    }
}

TEST(ElementTable, EverySlotNameNamesItsElement) {
    const struct {
        u16 slot;
        u8 kind;
    } cases[] = {
        {SLOT_ROOT, KIND_NONE},
        {SLOT_SCALE_LEFT, KIND_SCALE_HANDLE},
        {SLOT_SCALE_RIGHT, KIND_SCALE_HANDLE},
        {SLOT_SCALE_TOP, KIND_SCALE_HANDLE},
        {SLOT_SCALE_BOTTOM, KIND_SCALE_HANDLE},
        {SLOT_SCALE_TOP_LEFT, KIND_SCALE_HANDLE},
        {SLOT_SCALE_TOP_RIGHT, KIND_SCALE_HANDLE},
        {SLOT_SCALE_BOTTOM_LEFT, KIND_SCALE_HANDLE},
        {SLOT_SCALE_BOTTOM_RIGHT, KIND_SCALE_HANDLE},
        {SLOT_TOPBAR, KIND_NONE},
        {SLOT_WINDOW_MOVE, KIND_MOVE_AREA},
        {SLOT_BUTTON_CANCEL_WORK, KIND_TOOL_BUTTON},
        {SLOT_MESSAGE_FINISH, KIND_TOOL_BUTTON},
        {SLOT_MESSAGE_TAKE_BACK, KIND_TOOL_BUTTON},
        {SLOT_MESSAGE_DISMISS, KIND_TOOL_BUTTON},
        {SLOT_BUTTON_ADD_FILES, KIND_TOOL_BUTTON},
        {SLOT_TOGGLE_FILTER, KIND_TOGGLE},
        {SLOT_ALWAYS_ON_TOP, KIND_WINDOW_BUTTON},
        {SLOT_MINIMIZE, KIND_WINDOW_BUTTON},
        {SLOT_WINDOWIZE, KIND_WINDOW_BUTTON},
        {SLOT_MAXIMIZE, KIND_WINDOW_BUTTON},
        {SLOT_FULLSCREEN, KIND_WINDOW_BUTTON},
        {SLOT_CLOSE, KIND_WINDOW_BUTTON},
        {SLOT_BOX_NAMES, KIND_BOX},
        {SLOT_BUTTON_RESTORE, KIND_BUTTON},
        {SLOT_BUTTON_REVERT, KIND_BUTTON},
        {SLOT_BUTTON_SAVE, KIND_BUTTON},
        {SLOT_TEXT_SORT_BY, KIND_CAPTION},
        {SLOT_TOGGLE_SORT_ADDED, KIND_TOGGLE},
        {SLOT_TOGGLE_SORT_OLD_NAME, KIND_TOGGLE},
        {SLOT_TOGGLE_SORT_NEW_NAME, KIND_TOGGLE},
        {SLOT_TOGGLE_SORT_EXTENSION, KIND_TOGGLE},
        {SLOT_BOX_SELECT, KIND_BOX},
        {SLOT_CHECKBOX_LOCK_EXTENSIONS, KIND_CHECKBOX},
        {SLOT_BUTTON_SELECT_EXTENSIONS, KIND_TOOL_BUTTON},
        {SLOT_TEXT_SEARCH, KIND_CAPTION},
        {SLOT_INPUT_SEARCH, KIND_INPUT},
        {SLOT_TOGGLE_SEARCH_REGEX, KIND_TOGGLE},
        {SLOT_TOGGLE_SEARCH_CASE, KIND_TOGGLE},
        {SLOT_TOGGLE_TEMPLATE, KIND_TOGGLE},
        {SLOT_BUTTON_SEARCH_APPLY, KIND_TOOL_BUTTON},
        {SLOT_TEXT_TEMPLATE, KIND_CAPTION},
        {SLOT_INPUT_TEMPLATE, KIND_INPUT},
        {SLOT_BUTTON_TEMPLATE_APPLY, KIND_TOOL_BUTTON},
        {SLOT_BOX_TRANSFORMS, KIND_BOX},
        {SLOT_BUTTON_UPPERCASE, KIND_TOOL_BUTTON},
        {SLOT_BUTTON_LOWERCASE, KIND_TOOL_BUTTON},
        {SLOT_BUTTON_TITLECASE, KIND_TOOL_BUTTON},
        {SLOT_CHECKBOX_COMPANIONS, KIND_CHECKBOX},
        {SLOT_BUTTON_INCREMENTAL_0, KIND_TOOL_BUTTON},
        {SLOT_BUTTON_INCREMENTAL_1, KIND_TOOL_BUTTON},
        {SLOT_BUTTON_INDEX_0, KIND_TOOL_BUTTON},
        {SLOT_BUTTON_INDEX_1, KIND_TOOL_BUTTON},
        {SLOT_EDITOR, KIND_NONE},
        {SLOT_EDIT_DELETE, KIND_EDITOR_PART},
        {SLOT_EDIT_LEFT, KIND_EDITOR_PART},
        {SLOT_EDIT_RESIZER, KIND_EDITOR_PART},
        {SLOT_EDIT_RIGHT, KIND_EDITOR_PART},
        {SLOT_EDIT_SCROLLBAR, KIND_EDITOR_PART},
        {SLOT_PALETTE, KIND_PALETTE},
    };
    init_element_tree();
    // This has to be an ASSERT: the loop below indexes cases up to ELEMENT_COUNT, and with a row
    // missing it would read past the array.
    ASSERT_EQ(sizeof cases / sizeof cases[0], (size_t)ELEMENT_COUNT);
    for (u16 i = 0; i < ELEMENT_COUNT; i++) {
        // Together with the size check this proves that each slot has exactly one row and that the
        // slot numbers run from 0 without gaps.
        EXPECT_EQ(cases[i].slot, i) << "the names are in table order";
        EXPECT_EQ(element_table[cases[i].slot].kind, cases[i].kind) << "slot " << cases[i].slot;
    }
    // The three boxes are told apart by what they hold.
    EXPECT_EQ(element_table[SLOT_BUTTON_RESTORE].parent, SLOT_BOX_NAMES);
    EXPECT_EQ(element_table[SLOT_CHECKBOX_LOCK_EXTENSIONS].parent, SLOT_BOX_SELECT);
    EXPECT_EQ(element_table[SLOT_BUTTON_UPPERCASE].parent, SLOT_BOX_TRANSFORMS);
}

TEST(ElementTable, LabelTextOfEverySlot) {
    // Rows may stand in any order, since each one is looked up by its own slot. The last row asks
    // for ELEMENT_COUNT, one past the final slot, and expects an empty label there instead of a
    // read outside the table.
    const struct {
        u16 slot;
        const char* text;  // null: no label
    } cases[] = {
        {SLOT_BUTTON_RESTORE, "Restore original names"},
        {SLOT_BUTTON_REVERT, "Revert changes"},
        {SLOT_BUTTON_SAVE, "Apply changes"},
        {SLOT_TEXT_SORT_BY, "Sort by:"},
        {SLOT_TOGGLE_SORT_ADDED, "Added"},
        {SLOT_TOGGLE_SORT_OLD_NAME, "Old name"},
        {SLOT_TOGGLE_SORT_NEW_NAME, "New name"},
        {SLOT_TOGGLE_SORT_EXTENSION, "File type"},
        {SLOT_CHECKBOX_LOCK_EXTENSIONS, "Lock file extensions"},
        {SLOT_BUTTON_SELECT_EXTENSIONS, "Select extensions"},
        {SLOT_TEXT_SEARCH, "Search:"},
        {SLOT_INPUT_SEARCH, nullptr},
        {SLOT_BUTTON_SEARCH_APPLY, "Search"},
        {SLOT_TOGGLE_SEARCH_REGEX, ".*"},
        {SLOT_TOGGLE_SEARCH_CASE, "Aa"},
        {SLOT_TOGGLE_TEMPLATE, "{}"},
        {SLOT_TEXT_TEMPLATE, "Fill:"},
        {SLOT_INPUT_TEMPLATE, nullptr},
        {SLOT_BUTTON_TEMPLATE_APPLY, "Fill"},
        {SLOT_BUTTON_LOWERCASE, "lower case"},
        {SLOT_BUTTON_UPPERCASE, "UPPER CASE"},
        {SLOT_BUTTON_TITLECASE, "Title Case"},
        {SLOT_CHECKBOX_COMPANIONS, "Companion files"},
        {SLOT_BUTTON_INCREMENTAL_0, "+ Incremental (0)"},
        {SLOT_BUTTON_INDEX_0, "+ Index (0)"},
        {SLOT_BUTTON_INCREMENTAL_1, "+ Incremental (1)"},
        {SLOT_BUTTON_INDEX_1, "+ Index (1)"},
        {SLOT_ROOT, nullptr},
        {SLOT_CLOSE, nullptr},
        {SLOT_TOPBAR, nullptr},
        {SLOT_BOX_NAMES, nullptr},
        {SLOT_EDITOR, nullptr},
        {SLOT_EDIT_RIGHT, nullptr},
        {ELEMENT_COUNT, nullptr},
    };
    for (const auto& c : cases) {
        Str label = element_label(c.slot);
        if (!c.text) {
            // No label means a null pointer together with length 0, not a pointer to an empty
            // text.
            EXPECT_EQ(label.data, nullptr) << "slot " << int(c.slot);
            EXPECT_EQ(label.len, 0) << "slot " << int(c.slot);
        } else {
            // The ASSERT ends the test before from_str is handed a null label.
            ASSERT_NE(label.data, nullptr) << "slot " << int(c.slot);
            EXPECT_EQ(from_str(label), c.text) << "slot " << int(c.slot);
        }
    }
}
