// The settings file next to the executable.
#include <gtest/gtest.h>

#include <string.h>

#include "app/app.h"
#include "app/settings.h"
#include "rename/sort.h"
#include "rename/transforms.h"
#include "tests/test_support.h"
#include "ui/actions.h"
#include "ui/ui_state.h"

class Settings : public ::testing::Test {
protected:
    void SetUp() override {
        app_state_reset();
        sort_mode = SORT_ADDED;
        std::string exe = dir.file("tarnwick");
        os_set_executable_path(to_str(exe));
        state = dir.file("_tarnwick.state");
    }
    void TearDown() override {
        app_state_reset();
        sort_mode = SORT_ADDED;
        restore_executable_path();
    }
    TempDir dir;
    std::string state;
};

// x = -5, y = 300, 800 x 600, maximized, sort by file type, on top, 0.25, unlocked.
static const unsigned char KNOWN[26] = {
    0x01, 0x00,                                      // version
    0xFB, 0xFF, 0xFF, 0xFF, 0x2C, 0x01, 0x00, 0x00,  // x, y
    0x20, 0x03, 0x00, 0x00, 0x58, 0x02, 0x00, 0x00,  // width, height
    0x01, 0x03, 0x01,                                // mode, sort, on top
    0x00, 0x00, 0x80, 0x3E,                          // 0.25f
    0x00,                                            // lock_extensions
};
static std::string known_bytes() { return std::string((const char*)KNOWN, 26); }

static void set_known_values() {
    saved_rect = Rect{-5, 300, 800, 600};
    window_mode = WINDOW_MODE_MAXIMIZED;
    sort_mode = SORT_EXTENSION;
    always_on_top = 1;
    column_split = 0.25f;
    lock_extensions = 0;
}

TEST_F(Settings, SaveWritesTheExact26Bytes) {
    set_known_values();
    settings_save();
    EXPECT_EQ(read_file(state), known_bytes());
}

TEST_F(Settings, LoadReadsThemBack) {
    write_file(state, known_bytes());
    settings_load();
    EXPECT_EQ(saved_rect.x, -5);
    EXPECT_EQ(saved_rect.y, 300);
    EXPECT_EQ(saved_rect.w, 800);
    EXPECT_EQ(saved_rect.h, 600);
    EXPECT_EQ(window_mode, WINDOW_MODE_MAXIMIZED);
    EXPECT_EQ(sort_mode, SORT_EXTENSION);
    EXPECT_EQ(always_on_top, 1);
    EXPECT_FLOAT_EQ(column_split, 0.25f);
    EXPECT_EQ(lock_extensions, 0);
}

TEST_F(Settings, ShortOrWrongVersionFilesAreIgnored) {
    std::string wrong_version = known_bytes();
    wrong_version[0] = 2;
    const std::string bad[] = {known_bytes().substr(0, 25), wrong_version, std::string()};
    for (const std::string& bytes : bad) {
        app_state_reset();
        write_file(state, bytes);
        settings_load();
        EXPECT_EQ(saved_rect.x, INT32_MIN);
        EXPECT_EQ(saved_rect.w, 750);
        EXPECT_EQ(window_mode, WINDOW_MODE_WINDOWED);
        EXPECT_EQ(sort_mode, SORT_ADDED);
        EXPECT_EQ(lock_extensions, 1);
        EXPECT_FLOAT_EQ(column_split, 0.4f);
    }
    remove_tree(state);
    settings_load();  // no file at all: defaults stay
    EXPECT_EQ(saved_rect.h, 500);
}

TEST_F(Settings, LongerFileIsUsedAndItsTailKeptOnSave) {
    write_file(state, known_bytes() + "TAIL");
    settings_load();
    EXPECT_EQ(saved_rect.w, 800);
    lock_extensions = 1;
    settings_save();
    std::string expected = known_bytes() + "TAIL";
    expected[25] = 1;
    EXPECT_EQ(read_file(state), expected);
}

TEST_F(Settings, TooSmallSizesAreRaisedOtherFieldsTakenAsStored) {
    std::string bytes = known_bytes();
    bytes[10] = 100, bytes[11] = 0;  // width 100
    bytes[14] = 10, bytes[15] = 0;   // height 10
    bytes[18] = 7;                   // window mode out of range
    bytes[19] = 9;                   // sort mode out of range
    write_file(state, bytes);
    settings_load();
    EXPECT_EQ(saved_rect.w, 250);
    EXPECT_EQ(saved_rect.h, 40);
    EXPECT_EQ(window_mode, 7);
    EXPECT_EQ(sort_mode, 9);
}

TEST_F(Settings, PortableModeNeitherReadsNorWrites) {
    write_file(state, known_bytes());
    portable_mode = 1;
    settings_load();
    EXPECT_EQ(saved_rect.w, 750);
    EXPECT_EQ(sort_mode, SORT_ADDED);
    saved_rect.w = 999;
    settings_save();
    sort_toggle_clicked(SORT_NEW_NAME);
    settings_save_if_changed();
    EXPECT_EQ(read_file(state), known_bytes());

    remove_tree(state);
    settings_save();
    EXPECT_FALSE(path_exists(state));
}
