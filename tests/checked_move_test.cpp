// Moving a name pinned to the file that was looked at, on the system's own
// services (POSIX here, Win32 in the Windows build): only Windows can rename
// an open file, so only there does another file under the name stay put.
#include <gtest/gtest.h>

#include "os/os.h"
#include "tests/test_support.h"

namespace {

OsFileId id_at(const std::string& path) {
    OsFileId id = {};
    os_path_identity(to_str(path), &id);
    return id;
}

struct OpenFolder {
    OsFolder folder = {};
    explicit OpenFolder(const std::string& path) { os_open_folder(&folder, to_str(path)); }
    ~OpenFolder() { os_close_folder(&folder); }
};

// The file looked at moves and a taken new name is never replaced; on
// Windows another file that took its name meanwhile, or a folder there, does
// not move.
TEST(CheckedMove, MovesOnlyTheFileItWasAskedFor) {
    TempDir d;
    write_file(d.file("a"), "a!");
    write_file(d.file("taken"), "taken!");
    const OsFileId a = id_at(d.file("a"));
    ASSERT_TRUE(os_file_id_known(a));
    OpenFolder f(d.path);

    EXPECT_EQ(os_move_name_pinned(&f.folder, to_str(std::string("a")), to_str(std::string("taken")), a),
              OS_MOVE_TARGET_TAKEN);
    EXPECT_EQ(read_file(d.file("taken")), "taken!");
    EXPECT_EQ(os_move_name_pinned(&f.folder, to_str(std::string("a")), to_str(std::string("b")), a), OS_MOVE_OK);
    EXPECT_EQ(list_dir(d.path), (std::vector<std::string>{"b", "taken"}));
    EXPECT_EQ(read_file(d.file("b")), "a!");

    EXPECT_EQ(os_move_name_pinned(&f.folder, to_str(std::string("gone")), to_str(std::string("c")), a),
              OS_MOVE_SOURCE_MISSING);
#ifdef _WIN32
    // Another file under the name the row knew: left where it is.
    write_file(d.file("a"), "another");
    EXPECT_EQ(os_move_name_pinned(&f.folder, to_str(std::string("a")), to_str(std::string("c")), a),
              OS_MOVE_OTHER_FILE);
    EXPECT_EQ(read_file(d.file("a")), "another");
    EXPECT_FALSE(path_exists(d.file("c")));

    ASSERT_TRUE(make_dir(d.file("folder")));
    EXPECT_EQ(os_move_name_pinned(&f.folder, to_str(std::string("folder")), to_str(std::string("c")), a),
              OS_MOVE_OTHER_FILE);
    EXPECT_TRUE(path_exists(d.file("folder")));
#endif
}

// Paths longer than Windows' plain limit of 260 characters move whole.
TEST(CheckedMove, LongPathsMoveWhole) {
    TempDir d;
    std::string folder = d.path;
    while (folder.size() < 300) {
        folder += std::string(40, 'f') + "/";
        ASSERT_TRUE(make_dir(folder));
    }
    ASSERT_EQ(os_write_entire_file(to_str(folder + "a"), 2, "a!"), 0);
    const OsFileId a = id_at(folder + "a");
    ASSERT_TRUE(os_file_id_known(a));
    OpenFolder f(folder);
    EXPECT_EQ(os_move_name_pinned(&f.folder, to_str(std::string("a")), to_str(std::string("b")), a), OS_MOVE_OK);
    // The test's own helpers stop at the plain limit on Windows: the program's services look.
    EXPECT_EQ(os_path_identity(to_str(folder + "a"), nullptr), OS_PATH_MISSING);
    EXPECT_TRUE(os_file_id_equal(id_at(folder + "b"), a));
}

}  // namespace
