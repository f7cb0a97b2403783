// The settings file: where it lives (beside the program when one is there,
// else the config folder, nowhere in portable mode), how it is written and
// read, and what a loaded file may not set.
#include <gtest/gtest.h>

#include <string.h>

#include <cmath>

#include "app/app.h"
#include "app/settings.h"
#include "os/headless.h"
#include "rename/companions.h"
#include "rename/sort.h"
#include "rename/transforms.h"
#include "tests/test_support.h"
#include "ui/actions.h"
#include "ui/ui_state.h"

// Checks saving and loading of the settings through real files in temporary folders. GoogleTest
// builds a new fixture for each test, so the folders start fresh while the program's global state
// is reset by hand. Most tests put bytes at `state` or `beside`, call settings_load() and inspect
// the globals; others set the globals, call settings_save() and compare the file. The executable
// path has to be set before either call, because it decides where the file beside the program is
// looked for.
class Settings : public ::testing::Test {
protected:
    void SetUp() override {
        app_state_reset();
        headless_reset();
        sort_mode = SORT_ADDED;
        std::string exe = dir.file("tarnwick");
        os_set_executable_path(to_str(exe));
        state = home.settings();
        beside = dir.file("_tarnwick.state");
    }
    // The globals and the executable path outlive the fixture, so they are put back here too;
    // otherwise the last test's values would leak into whatever runs next in the same process.
    void TearDown() override {
        app_state_reset();
        headless_reset();
        sort_mode = SORT_ADDED;
        restore_executable_path();
    }
    TempDir dir;
    ConfigHome home;
    std::string state;   // in the config folder
    std::string beside;  // beside the program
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
// The length is passed explicitly because the table holds zero bytes: built as a C string, the
// result would end after the first byte.
static std::string known_bytes() { return std::string((const char*)KNOWN, 26); }

static void set_known_values() {
    ui.saved_rect = Rect{-5, 300, 800, 600};
    ui.window_mode = WINDOW_MODE_MAXIMIZED;
    sort_mode = SORT_EXTENSION;
    ui.always_on_top = 1;
    ui.column_split = 0.25f;
    lock_extensions = 0;
}

// Comparing with a table written by hand, not with a reload, catches a layout change made to save
// and load alike.
TEST_F(Settings, SaveWritesTheExact26Bytes) {
    set_known_values();
    settings_save();
    EXPECT_EQ(read_file(state), known_bytes());
}

TEST_F(Settings, LoadReadsThemBack) {
    write_file(state, known_bytes());
    settings_load();
    EXPECT_EQ(ui.saved_rect.x, -5);
    EXPECT_EQ(ui.saved_rect.y, 300);
    EXPECT_EQ(ui.saved_rect.w, 800);
    EXPECT_EQ(ui.saved_rect.h, 600);
    EXPECT_EQ(ui.window_mode, WINDOW_MODE_MAXIMIZED);
    EXPECT_EQ(sort_mode, SORT_EXTENSION);
    EXPECT_EQ(ui.always_on_top, 1);
    EXPECT_FLOAT_EQ(ui.column_split, 0.25f);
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
        EXPECT_EQ(ui.saved_rect.x, INT32_MIN);
        EXPECT_EQ(ui.saved_rect.w, 750);
        EXPECT_EQ(ui.window_mode, WINDOW_MODE_WINDOWED);
        EXPECT_EQ(sort_mode, SORT_ADDED);
        EXPECT_EQ(lock_extensions, 1);
        EXPECT_FLOAT_EQ(ui.column_split, 0.4f);
    }
    remove_tree(state);
    settings_load();  // no file at all: defaults stay
    EXPECT_EQ(ui.saved_rect.h, 500);
}

TEST_F(Settings, OnlyTheFirst26BytesAreReadAndASaveWritesJustThem) {
    write_file(state, known_bytes() + "TAIL");
    settings_load();
    EXPECT_EQ(ui.saved_rect.w, 800);
    lock_extensions = 1;
    settings_save();
    // The file is replaced whole: it is ours, and its tail meant nothing.
    std::string expected = known_bytes();
    expected[25] = 1;
    EXPECT_EQ(read_file(state), expected);
}

TEST_F(Settings, AHugeFileIsReadNoFurtherThanTheFormat) {
    if (!make_sparse_file(state, known_bytes(), 4LL << 30)) GTEST_SKIP() << "no sparse files here";
    settings_load();
    EXPECT_EQ(ui.saved_rect.w, 800);
    EXPECT_EQ(sort_mode, SORT_EXTENSION);
}

TEST_F(Settings, ValuesNoSaveCouldHoldBecomeTheNearestSoundOnes) {
    const f32 nan = std::nanf("");
    struct Case {
        u8 mode, sort, on_top, lock;
        f32 split;
        u8 want_mode, want_sort, want_on_top, want_lock;
        f32 want_split;
        u8 want_companions;
    } cases[] = {
        // Byte 25: bit 1 turns companion files off; any other bit is the lock.
        {7, 9, 5, 2, 1.5f, WINDOW_MODE_FULLSCREEN, SORT_EXTENSION, 1, 0, 1.0f, 0},
        {255, 4, 255, 255, -0.25f, WINDOW_MODE_FULLSCREEN, SORT_EXTENSION, 1, 1, 0.0f, 0},
        {2, 3, 1, 0, nan, WINDOW_MODE_FULLSCREEN, SORT_EXTENSION, 1, 0, 0.4f, 1},  // not a number: the default
        {0, 0, 0, 1, INFINITY, WINDOW_MODE_WINDOWED, SORT_ADDED, 0, 1, 1.0f, 1},
        {1, 2, 0, 0, 0.75f, WINDOW_MODE_MAXIMIZED, SORT_NEW_NAME, 0, 0, 0.75f, 1},
        {1, 2, 0, 4, 0.75f, WINDOW_MODE_MAXIMIZED, SORT_NEW_NAME, 0, 1, 0.75f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((int)c.mode);
        app_state_reset();
        sort_mode = SORT_ADDED;
        std::string bytes = known_bytes();
        bytes[18] = (char)c.mode, bytes[19] = (char)c.sort, bytes[20] = (char)c.on_top, bytes[25] = (char)c.lock;
        memcpy(&bytes[21], &c.split, 4);
        write_file(state, bytes);
        settings_load();
        EXPECT_EQ(ui.window_mode, c.want_mode);
        EXPECT_EQ(sort_mode, c.want_sort);
        EXPECT_EQ(ui.always_on_top, c.want_on_top);
        EXPECT_EQ(lock_extensions, c.want_lock);
        EXPECT_EQ(companions_enabled, c.want_companions);
        EXPECT_FLOAT_EQ(ui.column_split, c.want_split);
    }
}

TEST_F(Settings, TheWindowRectangleIsCheckedAgainstTheMonitors) {
    // Two monitors side by side: 1920 x 1080 at 0, 1280 x 1024 at 1920.
    headless_set_monitor(Rect{0, 0, 1920, 1080}, Rect{0, 0, 1920, 1040});
    headless_add_monitor(Rect{1920, 0, 1280, 1024}, Rect{1920, 0, 1280, 1024});
    const i32 unset = POSITION_UNSET;
    struct Case {
        Rect stored, loaded;
    } cases[] = {
        {{100, 100, 800, 600}, {100, 100, 800, 600}},                            // as saved
        {{2000, 50, 900, 700}, {2000, 50, 900, 700}},                            // on the second monitor
        {{-700, 200, 750, 500}, {-700, 200, 750, 500}},                          // partly off the left edge
        {{100, 100, 100, 10}, {100, 100, 250, 40}},                              // too small: the smallest window
        {{0, 0, 0x7FFFFFFF, 0x7FFFFFFF}, {0, 0, 3200, 1080}},                    // no larger than the monitors together
        {{5000, 100, 750, 500}, {unset, unset, 750, 500}},                       // right of every monitor: centred
        {{100, -2000, 750, 500}, {unset, unset, 750, 500}},                      // above them
        {{0x7FFFFF00, 0x7FFFFF00, 0x7FFFFFFF, 500}, {unset, unset, 3200, 500}},  // no overflow on the way
        {{INT32_MIN + 1, 0, 750, 500}, {unset, unset, 750, 500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stored.x) + "," + std::to_string(c.stored.y) + " " + std::to_string(c.stored.w));
        app_state_reset();
        std::string bytes = known_bytes();
        memcpy(&bytes[2], &c.stored, 16);
        write_file(state, bytes);
        settings_load();
        EXPECT_EQ(ui.saved_rect.x, c.loaded.x);
        EXPECT_EQ(ui.saved_rect.y, c.loaded.y);
        EXPECT_EQ(ui.saved_rect.w, c.loaded.w);
        EXPECT_EQ(ui.saved_rect.h, c.loaded.h);
    }
}

TEST_F(Settings, AFileBesideTheProgramKeepsTheOldPlace) {
    write_file(beside, known_bytes());
    write_file(state, std::string(26, '\0'));  // never read while the other is there
    settings_load();
    EXPECT_EQ(ui.saved_rect.w, 800);
    lock_extensions = 1;
    settings_save();
    EXPECT_EQ(read_file(beside)[25], 1);
    EXPECT_EQ(read_file(state), std::string(26, '\0'));

    // Without it, the config folder, made when missing.
    remove_tree(beside);
    remove_tree(home.folder());
    settings_save();
    EXPECT_FALSE(path_exists(beside));
    EXPECT_EQ(read_file(state).size(), 26u);
}

// Only the link uses the second argument, a file in a separate folder whose content shows whether
// a save went through the link.
TEST_F(Settings, LinksFifosAndFoldersAtThePathAreLeftAlone) {
    TempDir other;
    write_file(other.file("dotfile"), known_bytes());
    struct Case {
        const char* name;
        bool (*make)(const std::string& path, const std::string& target);
    } cases[] = {
        {"link", [](const std::string& p, const std::string& t) { return make_symlink(t, p); }},
        {"fifo", [](const std::string& p, const std::string&) { return make_fifo(p); }},
        {"folder", [](const std::string& p, const std::string&) { return make_dir(p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        remove_tree(state);
        // Where the file system or platform cannot make this kind of entry, the case is passed
        // over.
        if (!c.make(state, other.file("dotfile"))) continue;
        // A FIFO would block an open until a writer came: neither load nor save may wait.
        settings_load();
        // The link's target stores 0 here, so a save written through the link would change its
        // last byte and be noticed.
        lock_extensions = 1;
        settings_save();
        EXPECT_TRUE(path_exists(state));
        EXPECT_EQ(read_file(other.file("dotfile")), known_bytes());  // nothing written through the link
    }
    remove_tree(state);
}

TEST_F(Settings, NoConfigFolderMeansNoSettingsAndNoFailure) {
    EnvGuard config("XDG_CONFIG_HOME", nullptr), no_home("HOME", nullptr);
#ifdef _WIN32
    EnvGuard no_local("LOCALAPPDATA", nullptr);
#endif
    settings_load();
    EXPECT_EQ(ui.saved_rect.w, 750);
    settings_save();
    EXPECT_TRUE(list_dir(dir.path).empty());
}

TEST_F(Settings, PortableModeNeitherReadsNorWrites) {
    write_file(beside, known_bytes());
    write_file(state, known_bytes());
    portable_mode = 1;
    settings_load();
    EXPECT_EQ(ui.saved_rect.w, 750);
    EXPECT_EQ(sort_mode, SORT_ADDED);
    ui.saved_rect.w = 999;
    settings_save();
    sort_toggle_clicked(SORT_NEW_NAME);
    settings_save_if_changed();
    EXPECT_EQ(read_file(state), known_bytes());
    EXPECT_EQ(read_file(beside), known_bytes());

    remove_tree(state);
    remove_tree(beside);
    settings_save();
    EXPECT_FALSE(path_exists(state));
    EXPECT_FALSE(path_exists(beside));
}
