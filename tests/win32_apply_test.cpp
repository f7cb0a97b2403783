// Apply on Windows while another program holds a listed file open: the file
// cannot be moved (no FILE_SHARE_DELETE), which POSIX systems never refuse.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "os/win32_layer.h"
#include "rename/apply.h"
#include "tests/test_support.h"

namespace {

using Names = std::vector<std::string>;

// Opens the file as an editor would that shares reading and writing only.
HANDLE hold_open(const std::string& path) {
    return CreateFileW(std::filesystem::u8path(path).wstring().c_str(), GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

Names current_names() {
    Names v;
    for (i32 i = 0; i < entry_list.count; i++) v.push_back(from_buf(entry_list.items[i].current_name));
    return v;
}

TEST(Win32Apply, FileHeldOpenInACycleLosesNothing) {
    // a -> b -> c -> a with b held open. a steps aside to break the cycle,
    // c takes a's name; b cannot move (nor step aside), so a cannot take b's
    // name and waits under its temporary name, and both rows say so. A file
    // outside the cycle is renamed as usual.
    TempDir d;
    reset_entry_list();
    for (const char* n : {"a", "b", "c", "free"}) {
        write_file(d.file(n), std::string(n) + "!");
        drop_files({d.file(n)});
    }
    ASSERT_EQ(entry_list.count, 4);
    set_new_name(0, "b");
    set_new_name(1, "c");
    set_new_name(2, "a");
    set_new_name(3, "freed");
    HANDLE held = hold_open(d.file("b"));
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    apply_changes();
    CloseHandle(held);
    EXPECT_EQ(current_names(), (Names{"__TWK__TEMP__0", "b", "a", "freed"}));
    EXPECT_EQ(list_dir(d.path), (Names{"__TWK__TEMP__0", "a", "b", "freed"}));
    EXPECT_EQ(read_file(d.file("__TWK__TEMP__0")), "a!");
    EXPECT_EQ(read_file(d.file("b")), "b!");
    EXPECT_EQ(read_file(d.file("a")), "c!");
    EXPECT_EQ(read_file(d.file("freed")), "free!");
    EXPECT_EQ(entry_failure(entry_list.items[1]), OS_MOVE_BUSY);
    EXPECT_EQ(apply_last_failed, 2);

    // Once the file is closed the next Apply finishes the cycle.
    apply_changes();
    EXPECT_EQ(current_names(), (Names{"b", "c", "a", "freed"}));
    EXPECT_EQ(read_file(d.file("b")), "a!");
    EXPECT_EQ(read_file(d.file("c")), "b!");
    EXPECT_EQ(read_file(d.file("a")), "c!");
    EXPECT_EQ(apply_last_failed, 0);
    reset_entry_list();
}

}  // namespace
