// The per-frame input state: held and edge bits, positions, change lists.
#include <gtest/gtest.h>

#include "os/input_state.h"

namespace {

// Gives each test a newly created state. The state is one global pointer that other tests may have
// left set, so SetUp frees before it creates.
class InputStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        input_state_free();
        input_state_create();
        ASSERT_NE(input_state, nullptr);
    }
    void TearDown() override { input_state_free(); }
    // Returns a reference, so tests can read the fields of a slot and also plant bits in it
    // directly.
    InputButton& slot(u16 s) { return input_state->slots[s]; }
};

TEST_F(InputStateTest, CreationLinksMouseSlotsToThePointer) {
    // Relies on the mouse buttons and the wheel having consecutive slot numbers. The pointer's own
    // slot lies outside this range and links to nothing.
    for (u16 s = OS_BUTTON_LEFT; s <= INPUT_WHEEL; s++)
        EXPECT_EQ(slot(s).position_link, &slot(INPUT_POINTER).position) << s;
    EXPECT_EQ(slot(OS_KEY_A).position_link, nullptr);
    EXPECT_EQ(slot(INPUT_POINTER).position_link, nullptr);
    EXPECT_EQ(input_state->button_changes.capacity, 32);
    EXPECT_EQ(input_state->motion_changes.capacity, 64);
}

TEST_F(InputStateTest, PressAndReleaseInOneFrameKeepBothEdges) {
    input_button_down(OS_BUTTON_LEFT, 30, 40);
    input_button_up(OS_BUTTON_LEFT, 35, 45);
    InputButton& b = slot(OS_BUTTON_LEFT);
    // HELD is gone after the release, but both edges stay until the next frame, so a click shorter
    // than a frame is not lost. The press position and the release position are kept apart.
    EXPECT_EQ(b.flags, INPUT_PRESSED | INPUT_RELEASED);
    EXPECT_EQ(b.position.x, 30);
    EXPECT_EQ(b.second_position.y, 45);
    EXPECT_EQ(b.event_count, 2);
    EXPECT_GE(b.release_time, b.press_time);
    input_begin_frame();
    EXPECT_EQ(b.flags, 0);
    EXPECT_EQ(b.event_count, 0);
    EXPECT_EQ(b.position.x, 30);  // positions stay
    EXPECT_EQ(input_state->button_changes.count, 0);
}

TEST_F(InputStateTest, HeldKeyRepeatsWithoutPressing) {
    input_button_down(OS_KEY_A, 0, 0);
    EXPECT_EQ(input_flags(OS_KEY_A), INPUT_PRESSED | INPUT_HELD);
    input_begin_frame();
    EXPECT_EQ(input_flags(OS_KEY_A), INPUT_HELD);
    input_button_down(OS_KEY_A, 0, 0);
    input_button_down(OS_KEY_A, 0, 0);
    // A down for a key already held sets REPEATED instead of PRESSED; both repeats are counted.
    EXPECT_EQ(input_flags(OS_KEY_A), INPUT_REPEATED | INPUT_HELD);
    EXPECT_EQ(slot(OS_KEY_A).event_count, 2);
    input_begin_frame();
    input_button_up(OS_KEY_A, 0, 0);
    EXPECT_EQ(input_flags(OS_KEY_A), INPUT_RELEASED);
    EXPECT_FALSE(input_held(OS_KEY_A));
}

TEST_F(InputStateTest, MotionKeepsPreviousAndFrameStartPositions) {
    input_motion(INPUT_POINTER, 10, 10);
    input_begin_frame();
    input_motion(INPUT_POINTER, 12, 11);
    input_motion(INPUT_POINTER, 15, 12);
    InputButton& p = slot(INPUT_POINTER);
    EXPECT_EQ(p.flags, INPUT_PRESSED);
    EXPECT_EQ(p.position.x, 15);
    EXPECT_EQ(p.position.y, 12);
    // previous_position is the place before the latest motion (12), second_position the one at the
    // start of the frame (10). On a button slot second_position holds the release position
    // instead.
    EXPECT_EQ(p.previous_position.x, 12);
    EXPECT_EQ(p.second_position.x, 10);  // where the frame began
    input_begin_frame();
    EXPECT_EQ(p.second_position.x, 15);
    EXPECT_EQ(p.second_position.y, 12);
    EXPECT_EQ(p.flags, 0);

    // Two wheel events in one pump: only the later notches remain.
    input_motion(INPUT_WHEEL, 0, 2);
    input_motion(INPUT_WHEEL, 0, -1);
    EXPECT_EQ(slot(INPUT_WHEEL).position.y, -1);
    EXPECT_EQ(slot(INPUT_WHEEL).previous_position.y, 2);
}

TEST_F(InputStateTest, ChangeListsGrowAndClearEverySlotRecorded) {
    // 40 presses overflow the 32-slot button list; every slot must be cleared.
    for (u16 k = 0; k < 40; k++) input_button_down((u16)(OS_KEY_0 + k), 0, 0);
    // The 33rd press finds the list full, and its capacity doubles from 32 to 64.
    EXPECT_EQ(input_state->button_changes.count, 40);
    EXPECT_EQ(input_state->button_changes.capacity, 64);
    for (u16 k = 0; k < 40; k++) input_button_up((u16)(OS_KEY_0 + k), 0, 0);
    input_begin_frame();
    for (u16 k = 0; k < 40; k++) EXPECT_EQ(input_flags((u16)(OS_KEY_0 + k)), 0) << k;
    // A slot that was not touched keeps its bits: nothing scans all slots.
    slot(300).flags = INPUT_PRESSED;
    // Slot 300 was written directly and is on no change list, so the frame start passes it by.
    input_begin_frame();
    EXPECT_EQ(slot(300).flags, INPUT_PRESSED);
}

TEST_F(InputStateTest, LargeChangeListsGrowBySteps) {
    // Past 0x7FFFFF entries doubling would take too much at once: a full list of
    // 0x500000 grows by 0x400000 to 0x900000, not to 0xA00000.
    InputChangeList* list = &input_state->motion_changes;
    const i32 full = 0x500000;
    // The block is swapped by hand to reach a full list without millions of input calls. Entries
    // are u16, hence two bytes each.
    os_free(list->items);
    list->items = (u16*)os_alloc((u32)full * 2);
    ASSERT_NE(list->items, nullptr);
    // Every entry must be a valid slot number, since the frame start below clears the slots the
    // list names.
    for (i32 i = 0; i < full; i++) list->items[i] = INPUT_POINTER;
    list->capacity = list->count = full;
    // One more change on a full list forces the growth: 0x500000 + 0x400000 = 0x900000. The old
    // entries count on, and the wheel lands right behind them.
    input_motion(INPUT_WHEEL, 0, 1);
    EXPECT_EQ(list->capacity, 0x900000);
    EXPECT_EQ(list->count, full + 1);
    EXPECT_EQ(list->items[full], INPUT_WHEEL);
    input_begin_frame();
    EXPECT_EQ(input_flags(INPUT_WHEEL), 0);
    EXPECT_EQ(list->count, 0);
}

// Does without the fixture, whose SetUp would create the state that has to be absent here.
TEST(InputStateAbsent, ReadsGiveZeroAndUpdatesDoNothing) {
    input_state_free();
    input_button_down(OS_KEY_A, 0, 0);
    input_begin_frame();
    EXPECT_EQ(input_flags(OS_KEY_A), 0);
    EXPECT_FALSE(input_held(OS_KEY_A));
}

}  // namespace
