// The element table's tree links and labels.
#include <gtest/gtest.h>

#include "tests/test_support.h"
#include "ui/elements.h"

static std::vector<u16> children(u16 slot) {
    std::vector<u16> out;
    if (!(element_table[slot].flags & ELEMENT_HAS_CHILDREN)) return out;
    for (u16 c = slot + 1; c; c = element_table[c].next) out.push_back(c);
    return out;
}

TEST(ElementTree, LinksFollowTheDepths) {
    init_element_tree();
    using V = std::vector<u16>;
    EXPECT_EQ(children(0), (V{1, 2, 3, 4, 5, 6, 7, 8, 9, 17, 26, 32, 40}));
    EXPECT_EQ(children(9), (V{10, 11, 12, 13, 14, 15, 16}));
    EXPECT_EQ(children(17), (V{18, 19, 20, 21, 22, 23, 24, 25}));
    EXPECT_EQ(children(26), (V{27, 28, 29, 30, 31}));
    EXPECT_EQ(children(32), (V{33, 34, 35, 36, 37, 38, 39}));
    EXPECT_EQ(children(40), (V{41, 42, 43, 44, 45}));

    const u16 parents[] = {0, 9, 17, 26, 32, 40};
    for (u16 p : parents) {
        V kids = children(p);
        for (size_t i = 0; i < kids.size(); i++) {
            const Element& e = element_table[kids[i]];
            EXPECT_EQ(e.parent, p) << "slot " << kids[i];
            EXPECT_EQ(e.prev, i ? kids[i - 1] : 0) << "slot " << kids[i];
        }
        EXPECT_EQ(element_table[kids.back()].next, 0);
    }
    for (u16 s = 0; s < ELEMENT_COUNT; s++) {
        bool has = (element_table[s].flags & ELEMENT_HAS_CHILDREN) != 0;
        bool expected = s == 0 || s == 9 || s == 17 || s == 26 || s == 32 || s == 40;
        EXPECT_EQ(has, expected) << "slot " << s;
    }
}

TEST(ElementTree, InitRestoresTheStaticTable) {
    init_element_tree();
    element_table[30].rect = Rect{1, 2, 3, 4};
    element_table[30].line = 3;
    element_table[12].next = 40;
    element_table[12].flags |= ELEMENT_HAS_CHILDREN;
    init_element_tree();
    EXPECT_EQ(element_table[30].rect.w, 0);
    EXPECT_EQ(element_table[30].line, 0);
    EXPECT_EQ(element_table[12].next, 13);
    EXPECT_EQ(element_table[12].flags, 0);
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
    EXPECT_EQ(editor.flags, ELEMENT_NO_HOVER_REPAINT | ELEMENT_GROW_X | ELEMENT_GROW_Y |
                                ELEMENT_BREAK_BEFORE | ELEMENT_HAS_CHILDREN);
    EXPECT_EQ(element_table[SLOT_EDIT_RIGHT].kind, EDIT_RIGHT);
    EXPECT_EQ(element_table[33].kind, BUTTON_UPPERCASE);
    EXPECT_EQ(element_table[34].kind, BUTTON_LOWERCASE);
    EXPECT_EQ(element_table[37].kind, BUTTON_INCREMENTAL_1);
    EXPECT_EQ(element_table[38].kind, BUTTON_INDEX_0);
    EXPECT_EQ(element_table[35].flags, ELEMENT_GROW_X | ELEMENT_BREAK_AFTER);
    EXPECT_EQ(element_table[21].flags,
              ELEMENT_NO_HOVER_REPAINT | ELEMENT_CENTER_IN_LINE | ELEMENT_BREAK_BEFORE);
    EXPECT_EQ(element_table[22].margin[SIDE_TOP], 0);
    EXPECT_EQ(element_table[0].padding[SIDE_RIGHT], 8);
    for (u16 s = 0; s < ELEMENT_COUNT; s++) {
        u8 expected = (s >= 1 && s <= 8) || s >= 41 ? ELEMENT_PLACED_BY_CODE : 0;
        EXPECT_EQ(element_table[s].placement, expected) << "slot " << s;
    }

    EXPECT_EQ(from_str(ui_labels[BUTTON_RESTORE - 18]), "Restore original names");
    EXPECT_EQ(from_str(ui_labels[TEXT_SORT_BY - 18]), "Sort by:");
    EXPECT_EQ(from_str(ui_labels[INPUT_SEARCH - 18]), "");
    EXPECT_EQ(from_str(ui_labels[BUTTON_LOWERCASE - 18]), "lower case");
    EXPECT_EQ(from_str(ui_labels[BUTTON_UPPERCASE - 18]), "UPPER CASE");
    EXPECT_EQ(from_str(ui_labels[BUTTON_INDEX_1 - 18]), "+ Index (1)");
}
