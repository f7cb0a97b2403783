// New names that one listing of their folder shows free: the existing-file
// check answers the same whether it lists the folder or looks each name up.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <memory>
#ifndef _WIN32
#include <sys/vfs.h>
#endif

#include "rename/free_names.h"
#include "rename/validate.h"
#include "tests/test_support.h"

static std::string numbered(const char* prefix, int i) {
    char buf[32];
    snprintf(buf, sizeof buf, "%s%04d", prefix, i);
    return buf;
}

// A folder on the tmpfs /dev/shm where there is one (a listing is made only
// where a file system keeps no record of missing names), else in the usual place.
struct TmpfsDir {
    bool tmpfs = false;
    std::unique_ptr<TempDir> dir;
    TmpfsDir() {
#ifndef _WIN32
        struct statfs fs;
        tmpfs = statfs("/dev/shm", &fs) == 0 && fs.f_type == 0x01021994;
        const char* before = getenv("TMPDIR");
        const std::string saved = before ? before : "";
        if (tmpfs) setenv("TMPDIR", "/dev/shm", 1);
        dir.reset(new TempDir);
        if (before) setenv("TMPDIR", saved.c_str(), 1);
        else unsetenv("TMPDIR");
#else
        dir.reset(new TempDir);
#endif
    }
};

TEST(FreeNames, AListingAndLookUpsFindTheSameTakenNames) {
    // Enough rows of one folder for a listing, and too few for one.
    for (int n : {1100, 8}) {
        SCOPED_TRACE(n);
        reset_entry_list();
        TmpfsDir where;
        const TempDir& d = *where.dir;
        std::vector<std::string> paths;
        for (int i = 0; i < n; i++) {
            paths.push_back(d.file(numbered("f", i)));
            write_file(paths.back(), "x");
        }
        write_file(d.file("taken"), "outside");
        ASSERT_TRUE(make_dir(d.file("sub")));
        drop_files(paths);
        ASSERT_EQ(entry_list.count, n);
        for (int i = 0; i < n; i++) set_new_name(i, numbered("g", i));
        set_new_name(0, "taken");           // a file outside the list has it
        set_new_name(1, numbered("f", 2));  // row 2's name, which row 2 leaves
        set_new_name(3, "sub");             // a folder has it
        set_new_name(4, numbered("f", 4));  // unchanged
        set_new_name(5, numbered("F", 5));  // another name where case counts
        std::vector<u8> free_rows((size_t)n, 0);
        find_free_names(free_rows.data());
        check_existing_files();
        EXPECT_EQ(any_file_exists, 1);
        for (int i = 0; i < n; i++) {
            const bool taken = i == 0 || i == 3;
            EXPECT_EQ((entry_list.items[i].flags & ENTRY_FILE_EXISTS) != 0, taken) << i;
#ifndef _WIN32
            // Only a long run of rows of a folder that tells case apart is listed.
            const bool listed = where.tmpfs && n >= 1000 && entry_folder(entry_list.items[i]).case_sensitive;
            const bool free_name = i != 0 && i != 1 && i != 3 && i != 4;
            EXPECT_EQ(free_rows[(size_t)i], listed && free_name) << i;
#endif
        }
        reset_entry_list();
    }
}
