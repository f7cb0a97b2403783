// The flow layout: the standard window, wrapping, margins, growth and the editor parts.
#include <gtest/gtest.h>

#include <string.h>

#include "app/app.h"
#include "rename/messages.h"
#include "render/font.h"
#include "tests/golden_support.h"
#include "ui/elements.h"
#include "tests/test_support.h"
#include "ui/layout.h"
#include "ui/ui_state.h"

namespace {

class Layout : public ::testing::Test {
protected:
    void SetUp() override {
        load_embedded_assets();
        app_state_reset();
        reset_entry_list();  // the filter's toggle takes room only while there are rows,
        messages_reset();    // and the message's dismiss button while there is one
        init_element_tree();
    }
};

const Rect& rect_of(u16 slot) { return element_table[slot].rect; }
i32 right_of(u16 slot) { return rect_of(slot).x + rect_of(slot).w; }

void expect_rect(u16 slot, Rect want) {
    const Rect& r = rect_of(slot);
    EXPECT_TRUE(r.x == want.x && r.y == want.y && r.w == want.w && r.h == want.h)
        << "slot " << slot << ": (" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << "), want (" << want.x << ", "
        << want.y << ", " << want.w << ", " << want.h << ")";
}

TEST_F(Layout, StandardWindowPlacesTheChromeAndTheEditor) {
    layout_all(750, 500);
    const struct {
        u16 slot;
        Rect r;
    } cases[] = {
        {SLOT_ROOT, {0, 0, 750, 500}},
        {SLOT_SCALE_LEFT, {0, 16, 8, 468}},
        {SLOT_SCALE_RIGHT, {742, 16, 8, 468}},
        {SLOT_SCALE_TOP, {16, 0, 718, 8}},
        {SLOT_SCALE_BOTTOM, {16, 492, 718, 8}},
        {SLOT_SCALE_TOP_LEFT, {0, 0, 16, 16}},
        {SLOT_SCALE_TOP_RIGHT, {734, 0, 16, 16}},
        {SLOT_SCALE_BOTTOM_LEFT, {0, 484, 16, 16}},
        {SLOT_SCALE_BOTTOM_RIGHT, {734, 484, 16, 16}},
        {SLOT_TOPBAR, {8, 8, 734, 24}},
        {SLOT_WINDOW_MOVE, {8, 8, 454, 24}},
        {SLOT_BUTTON_ADD_FILES, {462, 8, 84, 24}},
        {SLOT_ALWAYS_ON_TOP, {554, 10, 20, 20}},
        {SLOT_MINIMIZE, {578, 8, 32, 24}},
        {SLOT_WINDOWIZE, {610, 8, 32, 24}},
        {SLOT_MAXIMIZE, {642, 8, 32, 24}},
        {SLOT_FULLSCREEN, {674, 8, 32, 24}},
        {SLOT_CLOSE, {710, 8, 32, 24}},
        {SLOT_EDIT_DELETE, {8, 180, 20, 312}},
        {SLOT_EDIT_LEFT, {32, 180, 272, 312}},
        {SLOT_EDIT_RESIZER, {304, 180, 4, 312}},
        {SLOT_EDIT_RIGHT, {308, 180, 410, 312}},
        {SLOT_EDIT_SCROLLBAR, {722, 180, 20, 312}},
    };
    for (const auto& c : cases) expect_rect(c.slot, c.r);
    EXPECT_EQ(rect_of(SLOT_EDITOR).x, 8);
    EXPECT_EQ(right_of(SLOT_EDITOR), 742);
    EXPECT_EQ(rect_of(SLOT_EDITOR).y + rect_of(SLOT_EDITOR).h, 492);
}

TEST_F(Layout, StandardWindowFlowsTheBoxes) {
    layout_all(750, 500);
    // No left margin at the start of a line, no top margin on the first line.
    EXPECT_EQ(rect_of(SLOT_BOX_NAMES).x, 8);
    EXPECT_EQ(rect_of(SLOT_BOX_NAMES).y, 36);  // the top bar's bottom margin, not both margins
    // The first two boxes share a line and its height; the third wraps.
    EXPECT_EQ(element_table[SLOT_BOX_NAMES].line, 1);
    EXPECT_EQ(element_table[SLOT_BOX_SELECT].line, 1);
    EXPECT_EQ(rect_of(SLOT_BOX_NAMES).h, rect_of(SLOT_BOX_SELECT).h);
    EXPECT_EQ(right_of(SLOT_BOX_SELECT), 742);
    EXPECT_EQ(rect_of(SLOT_BOX_SELECT).x - right_of(SLOT_BOX_NAMES), 4);
    EXPECT_EQ(element_table[SLOT_BOX_TRANSFORMS].line, 2);
    expect_rect(SLOT_BOX_TRANSFORMS, Rect{8, 108, 734, 68});
    EXPECT_EQ(element_table[SLOT_EDITOR].line, 3);

    // Margins 4 and 4 collapse to 4; the sort toggles (margins 0) touch.
    EXPECT_EQ(rect_of(SLOT_BUTTON_REVERT).x - right_of(SLOT_BUTTON_RESTORE), 4);
    for (u16 s = SLOT_TOGGLE_SORT_ADDED; s < SLOT_TOGGLE_SORT_EXTENSION; s++)
        EXPECT_EQ(right_of(s), rect_of(s + 1).x) << s;
    // "Sort by:" and "Search:" start second lines and are centred in them.
    EXPECT_EQ(element_table[SLOT_TEXT_SORT_BY].line, 1);
    EXPECT_EQ(element_table[SLOT_TEXT_SEARCH].line, 1);
    EXPECT_EQ(rect_of(SLOT_TEXT_SORT_BY).y, rect_of(SLOT_TOGGLE_SORT_ADDED).y +
                                                (rect_of(SLOT_TOGGLE_SORT_ADDED).h - rect_of(SLOT_TEXT_SORT_BY).h) / 2);
    // The check box is centred next to the taller button; its box is 16 high.
    EXPECT_EQ(rect_of(SLOT_CHECKBOX_LOCK_EXTENSIONS).h, 16);
    EXPECT_EQ(rect_of(SLOT_CHECKBOX_LOCK_EXTENSIONS).y, rect_of(SLOT_BUTTON_SELECT_EXTENSIONS).y + 3);
    // The search field takes the rest of its line, up to the "Search" button.
    EXPECT_EQ(right_of(SLOT_BUTTON_SEARCH_APPLY), right_of(SLOT_BOX_SELECT) - 10);
    EXPECT_GT(rect_of(SLOT_INPUT_SEARCH).w, 8 * 9 + 14);

    // The companion switch ends the first line of case buttons; each line's
    // buttons share its width up to the box's inner right edge.
    EXPECT_EQ(element_table[SLOT_BUTTON_TITLECASE].line, 0);
    EXPECT_EQ(element_table[SLOT_CHECKBOX_COMPANIONS].line, 0);
    EXPECT_EQ(element_table[SLOT_BUTTON_INCREMENTAL_0].line, 1);
    EXPECT_EQ(right_of(SLOT_CHECKBOX_COMPANIONS), 732);
    EXPECT_EQ(right_of(SLOT_BUTTON_TITLECASE) + 8, rect_of(SLOT_CHECKBOX_COMPANIONS).x);
    EXPECT_EQ(right_of(SLOT_BUTTON_INDEX_1), 732);
    EXPECT_EQ(rect_of(SLOT_BUTTON_UPPERCASE).x, 18);
    EXPECT_EQ(rect_of(SLOT_BUTTON_INCREMENTAL_0).x, 18);
}

TEST_F(Layout, NarrowWindowWrapsEveryBoxAndTheirButtons) {
    layout_all(250, 500);
    for (u16 box : {SLOT_BOX_NAMES, SLOT_BOX_SELECT, SLOT_BOX_TRANSFORMS}) {
        EXPECT_EQ(rect_of(box).x, 8) << box;
        EXPECT_EQ(rect_of(box).w, 234) << box;
    }
    EXPECT_EQ(element_table[SLOT_BOX_NAMES].line, 1);
    EXPECT_EQ(element_table[SLOT_BOX_SELECT].line, 2);
    EXPECT_EQ(element_table[SLOT_BOX_TRANSFORMS].line, 3);
    EXPECT_EQ(rect_of(SLOT_BOX_SELECT).y, rect_of(SLOT_BOX_NAMES).y + rect_of(SLOT_BOX_NAMES).h + 4);
    // Three restore buttons no longer fit side by side.
    EXPECT_EQ(element_table[SLOT_BUTTON_RESTORE].line, 0);
    EXPECT_EQ(element_table[SLOT_BUTTON_REVERT].line, 1);
    EXPECT_EQ(element_table[SLOT_BUTTON_SAVE].line, 2);
    EXPECT_EQ(rect_of(SLOT_BUTTON_REVERT).x, 18);
    EXPECT_EQ(rect_of(SLOT_BUTTON_REVERT).y, rect_of(SLOT_BUTTON_RESTORE).y + 22 + 4);
    // Each box holds its children.
    for (u16 s = SLOT_BUTTON_RESTORE; s <= SLOT_BUTTON_INDEX_1; s++) {
        u16 box = element_table[s].parent;
        if (element_table[s].kind == KIND_BOX || element_table[box].kind != KIND_BOX) continue;
        EXPECT_LE(rect_of(s).y + rect_of(s).h, rect_of(box).y + rect_of(box).h - 10) << s;
        EXPECT_LE(right_of(s), right_of(box) - 10) << s;
    }
    // The editor still takes the rest of the window.
    EXPECT_EQ(rect_of(SLOT_EDITOR).y + rect_of(SLOT_EDITOR).h, 492);
    EXPECT_EQ(right_of(SLOT_EDIT_SCROLLBAR), 242);
}

TEST_F(Layout, SearchTogglesSitInsideTheFieldsRightEnd) {
    layout_all(750, 500);
    const Rect field = rect_of(SLOT_INPUT_SEARCH);
    i32 right = field.x + field.w - 2;
    for (u16 s : {SLOT_TOGGLE_TEMPLATE, SLOT_TOGGLE_SEARCH_CASE, SLOT_TOGGLE_SEARCH_REGEX}) {
        const Rect r = rect_of(s);
        EXPECT_EQ(r.x + r.w, right) << s;
        EXPECT_EQ(r.y, field.y + 2) << s;
        EXPECT_EQ(r.h, field.h - 4) << s;
        EXPECT_GT(r.w, 8) << s;
        right = r.x - 1;
    }
    EXPECT_EQ(search_toggles_width(), field.x + field.w - rect_of(SLOT_TOGGLE_SEARCH_REGEX).x);
}

TEST_F(Layout, TheFillLineTakesNoRoomUntilItOpens) {
    layout_all(750, 500);
    Rect closed[ELEMENT_COUNT];
    for (u16 s = 0; s < ELEMENT_COUNT; s++) closed[s] = rect_of(s);
    for (u16 s : {SLOT_TEXT_TEMPLATE, SLOT_INPUT_TEMPLATE, SLOT_BUTTON_TEMPLATE_APPLY}) {
        EXPECT_EQ(rect_of(s).w, 0) << s;
        EXPECT_EQ(rect_of(s).h, 0) << s;
    }
    ui.template_open = 1;
    layout_all(750, 500);
    // A line under the search: caption, field (to the button), "Fill".
    const Rect field = rect_of(SLOT_INPUT_TEMPLATE);
    EXPECT_GT(field.y, closed[SLOT_INPUT_SEARCH].y + closed[SLOT_INPUT_SEARCH].h);
    EXPECT_EQ(field.h, closed[SLOT_INPUT_SEARCH].h);
    EXPECT_EQ(rect_of(SLOT_TEXT_TEMPLATE).x, closed[SLOT_TEXT_SEARCH].x);
    EXPECT_EQ(right_of(SLOT_BUTTON_TEMPLATE_APPLY), right_of(SLOT_BOX_SELECT) - 10);
    EXPECT_EQ(right_of(SLOT_INPUT_TEMPLATE) + 4, rect_of(SLOT_BUTTON_TEMPLATE_APPLY).x);
    EXPECT_GT(rect_of(SLOT_BOX_SELECT).h, closed[SLOT_BOX_SELECT].h);
    EXPECT_LT(rect_of(SLOT_EDITOR).h, closed[SLOT_EDITOR].h);
    // The first line of the box stays where it was.
    for (u16 s : {SLOT_CHECKBOX_LOCK_EXTENSIONS, SLOT_INPUT_SEARCH, SLOT_BUTTON_SEARCH_APPLY}) {
        EXPECT_EQ(rect_of(s).x, closed[s].x) << s;
        EXPECT_EQ(rect_of(s).y, closed[s].y) << s;
    }
    ui.template_open = 0;
    layout_all(750, 500);
    for (u16 s = 0; s < ELEMENT_COUNT; s++) {
        const Rect r = rect_of(s);
        EXPECT_TRUE(r.x == closed[s].x && r.y == closed[s].y && r.w == closed[s].w && r.h == closed[s].h) << s;
    }
}

TEST_F(Layout, AChildWiderThanItsLineStaysAndSticksOut) {
    layout_all(120, 500);
    // "Restore original names" (160 wide) does not fit the 84-pixel inner width.
    EXPECT_EQ(element_table[SLOT_BUTTON_RESTORE].line, 0);
    EXPECT_EQ(rect_of(SLOT_BUTTON_RESTORE).x, 18);
    EXPECT_EQ(rect_of(SLOT_BUTTON_RESTORE).w, 160);
    EXPECT_EQ(element_table[SLOT_BUTTON_REVERT].line, 1);
    EXPECT_EQ(rect_of(SLOT_BUTTON_REVERT).x, 18);
}

TEST_F(Layout, TooSmallWindowGivesTheEditorANegativeHeight) {
    layout_all(750, 100);
    EXPECT_EQ(rect_of(SLOT_EDITOR).y, 180);
    EXPECT_EQ(rect_of(SLOT_EDITOR).h, 92 - 180);
    for (u16 s = SLOT_EDIT_DELETE; s <= SLOT_EDIT_SCROLLBAR; s++) EXPECT_EQ(rect_of(s).h, -88) << s;
    // The handles follow the client size whatever the content.
    expect_rect(4, Rect{16, 92, 718, 8});
}

TEST_F(Layout, ColumnSplitMovesTheResizer) {
    layout_all(750, 500);
    ui.column_split = 0.0f;
    layout_editor();
    EXPECT_EQ(rect_of(SLOT_EDIT_LEFT).w, 0);
    EXPECT_EQ(rect_of(SLOT_EDIT_RESIZER).x, 8 + 24);
    EXPECT_EQ(rect_of(SLOT_EDIT_RIGHT).w, 682);
    ui.column_split = 1.0f;
    layout_editor();
    EXPECT_EQ(rect_of(SLOT_EDIT_LEFT).w, 682);
    EXPECT_EQ(rect_of(SLOT_EDIT_RIGHT).w, 0);
    EXPECT_EQ(rect_of(SLOT_EDIT_RIGHT).x, 8 + 28 + 682);
    EXPECT_EQ(rect_of(SLOT_EDIT_SCROLLBAR).x, 722);
}

// A damaged settings file can hold any 32-bit pattern as the split. The parts
// stay side by side and share the text width of 682 exactly, without the
// integer wrap-around of an unrepresentable left width.
TEST_F(Layout, ASplitFromADamagedFileKeepsTheColumnsInOrder) {
    layout_all(750, 500);
    const f32 inf = __builtin_inff();
    const struct {
        f32 split;
        int left_sign;  // 0: the left column is empty
    } cases[] = {{__builtin_nanf(""), 0}, {inf, 1}, {-inf, -1}, {1e30f, 1}, {-1e30f, -1}};
    for (const auto& c : cases) {
        ui.column_split = c.split;
        layout_editor();
        const Rect& left = rect_of(SLOT_EDIT_LEFT);
        const Rect& right = rect_of(SLOT_EDIT_RIGHT);
        EXPECT_EQ(left.x, 32) << c.split;
        EXPECT_EQ((i64)left.x + left.w, (i64)rect_of(SLOT_EDIT_RESIZER).x) << c.split;
        EXPECT_EQ((i64)rect_of(SLOT_EDIT_RESIZER).x + 4, (i64)right.x) << c.split;
        EXPECT_EQ((i64)left.w + right.w, 682) << c.split;
        if (c.left_sign == 0) {
            EXPECT_EQ(left.w, 0) << c.split;
        }
        if (c.left_sign > 0) {
            EXPECT_GT(left.w, 682) << c.split;
        }
        if (c.left_sign < 0) {
            EXPECT_LT(left.w, 0) << c.split;
        }
        EXPECT_EQ(rect_of(SLOT_EDIT_SCROLLBAR).x, 722) << c.split;
    }
}

TEST_F(Layout, ASecondRunDependsOnlyOnTheNewSize) {
    layout_all(750, 500);
    Element fresh[ELEMENT_COUNT];
    memcpy(fresh, element_table, sizeof fresh);
    init_element_tree();
    layout_all(250, 300);
    layout_all(750, 500);
    for (u16 s = 0; s < ELEMENT_COUNT; s++) {
        const Rect& r = fresh[s].rect;
        expect_rect(s, r);
        EXPECT_EQ(element_table[s].line, fresh[s].line) << s;
    }
}

}  // namespace
