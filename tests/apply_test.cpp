// Renaming on disk through temporary names; Revert and Restore.
#include <gtest/gtest.h>

#include "base/tuning.h"
#include "rename/apply.h"
#include "rename/sort.h"
#include "rename/validate.h"
#include "tests/test_support.h"

class Apply : public ::testing::Test {
protected:
    void SetUp() override { reset_entry_list(); }
    void TearDown() override {
        reset_entry_list();
        tuning = Tuning{};
    }

    // Creates each file with its own name plus "!" as contents and drops it.
    void files(const TempDir& d, std::vector<std::string> names) {
        for (auto& n : names) {
            write_file(d.file(n), n + "!");
            drop_files({d.file(n)});
        }
    }
    void rename_to(std::vector<std::string> new_names) {
        for (size_t i = 0; i < new_names.size(); i++) set_new_name((i32)i, new_names[i]);
    }
    std::vector<std::string> current_names() {
        std::vector<std::string> v;
        for (i32 i = 0; i < entry_list.count; i++) v.push_back(from_buf(entry_list.items[i].current_name));
        return v;
    }
    std::vector<std::string> new_names() {
        std::vector<std::string> v;
        for (i32 i = 0; i < entry_list.count; i++) v.push_back(from_buf(entry_list.items[i].new_name));
        return v;
    }
    using Names = std::vector<std::string>;
    TempDir a, b;
};

// Rows that take turns between more folders than Apply holds open at once:
// every file still ends under its new name in its own folder.
TEST_F(Apply, RowsTakingTurnsBetweenManyFolders) {
    TempDir folders[6];
    for (i32 k = 0; k < 3; k++)
        for (const TempDir& f : folders) {
            std::string name = "f" + std::to_string(k);
            write_file(f.file(name), f.path + name);
            drop_files({f.file(name)});
        }
    // In every folder: f0 -> f1 -> f2 -> f0 (a cycle), the rows interleaved.
    for (i32 i = 0; i < entry_list.count; i++) set_new_name(i, "f" + std::to_string((i / 6 + 1) % 3));
    apply_changes();
    EXPECT_EQ(apply_last_failed, 0);
    for (const TempDir& f : folders) {
        EXPECT_EQ(list_dir(f.path), (Names{"f0", "f1", "f2"}));
        for (i32 k = 0; k < 3; k++)
            EXPECT_EQ(read_file(f.file("f" + std::to_string((k + 1) % 3))), f.path + "f" + std::to_string(k));
    }
}

TEST_F(Apply, SwapAndThreeWayCycle) {
    files(a, {"a.txt", "b.txt"});
    rename_to({"b.txt", "a.txt"});
    apply_changes();
    EXPECT_EQ(current_names(), (Names{"b.txt", "a.txt"}));
    EXPECT_EQ(read_file(a.file("b.txt")), "a.txt!");
    EXPECT_EQ(read_file(a.file("a.txt")), "b.txt!");
    EXPECT_EQ(list_dir(a.path), (Names{"a.txt", "b.txt"}));

    files(b, {"a", "b", "c"});
    for (i32 i = 0; i < 2; i++) set_new_name(i, from_buf(entry_list.items[i].current_name));
    set_new_name(2, "b");
    set_new_name(3, "c");
    set_new_name(4, "a");
    apply_changes();
    EXPECT_EQ(read_file(b.file("b")), "a!");
    EXPECT_EQ(read_file(b.file("c")), "b!");
    EXPECT_EQ(read_file(b.file("a")), "c!");
    EXPECT_EQ(list_dir(b.path), (Names{"a", "b", "c"}));
    EXPECT_EQ(current_names(), (Names{"b.txt", "a.txt", "b", "c", "a"}));
    // Unchanged rows went to a temporary name and back.
    EXPECT_EQ(read_file(a.file("b.txt")), "a.txt!");
}

TEST_F(Apply, EntriesFromTwoFoldersInOneApply) {
    files(a, {"x"});
    files(b, {"x"});
    rename_to({"one", "two"});
    apply_changes();
    EXPECT_EQ(list_dir(a.path), (Names{"one"}));
    EXPECT_EQ(list_dir(b.path), (Names{"two"}));
    EXPECT_EQ(read_file(a.file("one")), "x!");
    EXPECT_EQ(read_file(b.file("two")), "x!");
}

TEST_F(Apply, DeletedFileIsSkippedAndOthersRenamed) {
    files(a, {"1", "2", "3"});
    rename_to({"one", "two", "three"});
    remove_tree(a.file("2"));
    apply_changes();
    EXPECT_EQ(current_names(), (Names{"one", "2", "three"}));
    EXPECT_EQ(new_names(), (Names{"one", "two", "three"}));
    EXPECT_EQ(list_dir(a.path), (Names{"one", "three"}));
}

TEST_F(Apply, ForeignFileWithATemporaryNameIsNeverTouched) {
    // Plain renames move straight to their new names; a swap needs a
    // temporary name, and finds the first one taken by a foreign file.
    files(a, {"x", "y", "p", "q"});
    write_file(a.file("__TWK__TEMP__0"), "foreign");
    write_file(a.file("__TWK__TEMP__2"), "foreign 2");
    rename_to({"x2", "y2", "q", "p"});
    apply_changes();
    EXPECT_EQ(current_names(), (Names{"x2", "y2", "q", "p"}));
    EXPECT_EQ(list_dir(a.path), (Names{"__TWK__TEMP__0", "__TWK__TEMP__2", "p", "q", "x2", "y2"}));
    EXPECT_EQ(read_file(a.file("__TWK__TEMP__0")), "foreign");
    EXPECT_EQ(read_file(a.file("__TWK__TEMP__2")), "foreign 2");
    EXPECT_EQ(read_file(a.file("x2")), "x!");
    EXPECT_EQ(read_file(a.file("q")), "p!");
    EXPECT_EQ(read_file(a.file("p")), "q!");
    EXPECT_EQ(apply_last_failed, 0);
}

TEST_F(Apply, FolderThatRefusesRenamesLosesNothing) {
    files(a, {"p", "q"});
    files(b, {"r"});
    rename_to({"q", "p", "s"});
    if (!set_immutable(a.path, true)) GTEST_SKIP() << "cannot make a folder immutable here";
    apply_changes();
    set_immutable(a.path, false);
    EXPECT_EQ(current_names(), (Names{"p", "q", "s"}));
    EXPECT_EQ(new_names(), (Names{"q", "p", "s"}));
    EXPECT_EQ(list_dir(a.path), (Names{"p", "q"}));
    EXPECT_EQ(read_file(a.file("p")), "p!");
    EXPECT_EQ(read_file(a.file("q")), "q!");
    EXPECT_EQ(read_file(b.file("s")), "r!");
}

TEST_F(Apply, RejectedNewNameSendsTheFileBackToItsName) {
    files(a, {"m", "n"});
    rename_to({"no/such/folder", "n2"});
    apply_changes();
    EXPECT_EQ(current_names(), (Names{"m", "n2"}));
    EXPECT_EQ(list_dir(a.path), (Names{"m", "n2"}));
    EXPECT_EQ(read_file(a.file("m")), "m!");
    set_new_name(0, "m2");
    apply_changes();
    EXPECT_EQ(current_names(), (Names{"m2", "n2"}));
    EXPECT_EQ(list_dir(a.path), (Names{"m2", "n2"}));
    EXPECT_EQ(read_file(a.file("m2")), "m!");
}

TEST_F(Apply, RejectedNewNameWhoseOldNameWasTakenWaitsUnderItsTemporaryName) {
    // Row 0 moves into row 1's old name first, so row 1 cannot go back.
    files(a, {"n", "m"});
    rename_to({"m", "no/such/folder"});
    apply_changes();
    EXPECT_EQ(current_names(), (Names{"m", "__TWK__TEMP__1"}));
    EXPECT_EQ(list_dir(a.path), (Names{"__TWK__TEMP__1", "m"}));
    EXPECT_EQ(read_file(a.file("m")), "n!");
    EXPECT_EQ(read_file(a.file("__TWK__TEMP__1")), "m!");
    // Once the name is corrected, the next Apply moves it from there.
    set_new_name(1, "m2");
    apply_changes();
    EXPECT_EQ(current_names(), (Names{"m", "m2"}));
    EXPECT_EQ(list_dir(a.path), (Names{"m", "m2"}));
    EXPECT_EQ(read_file(a.file("m2")), "m!");
}

TEST_F(Apply, RedRowsOrAnEmptyListRenameNothing) {
    apply_changes();  // empty list: nothing to do, nothing breaks
    files(a, {"1", "2", "3"});
    write_file(a.file("taken"), "foreign");
    rename_to({"same", "same", "3b"});
    apply_changes();
    EXPECT_EQ(any_duplicate_name, 1);
    rename_to({"taken", "2b", "3b"});
    apply_changes();
    EXPECT_EQ(any_file_exists, 1);
    EXPECT_EQ(current_names(), (Names{"1", "2", "3"}));
    EXPECT_EQ(list_dir(a.path), (Names{"1", "2", "3", "taken"}));
    EXPECT_EQ(read_file(a.file("taken")), "foreign");
}

TEST_F(Apply, PathsThatDoNotFitAreLeftAlone) {
    // directory + "f" is exactly 4095 bytes; "f-more" would not fit and cut to
    // the buffer would name "f".
    std::string deep = make_deep_dir(a.path, OS_PATH_CAPACITY - 2);
    if (deep.empty()) GTEST_SKIP() << "this file system takes no folder path that long";
    write_file(deep + "f", "keep");
    add_entry(deep, "f");
    set_new_name(0, "f-more");
    files(b, {"other"});
    set_new_name(1, "renamed");
    apply_changes();
    EXPECT_EQ(current_names(), (Names{"f", "renamed"}));
    EXPECT_EQ(list_dir(deep), (Names{"f"}));
    EXPECT_EQ(read_file(deep + "f"), "keep");
    EXPECT_EQ(read_file(b.file("renamed")), "other!");
}

TEST_F(Apply, RevertRestoreAndRestoreThenApply) {
    files(a, {"a", "b"});
    rename_to({"b", "c"});
    Selection s = {0, 1};
    entry_add_selection(&entry_list.items[0], s);
    apply_changes();
    EXPECT_EQ(list_dir(a.path), (Names{"b", "c"}));

    set_new_name(0, "edited");
    revert_changes();
    EXPECT_EQ(new_names(), (Names{"b", "c"}));
    EXPECT_EQ(entry_list.items[0].selections.count, 0);

    restore_original_names();
    EXPECT_EQ(new_names(), (Names{"a", "b"}));
    EXPECT_EQ(any_duplicate_name + any_file_exists, 0);  // "b" is row 0's own file
    EXPECT_EQ(list_dir(a.path), (Names{"b", "c"}));      // nothing touched the disk
    apply_changes();
    EXPECT_EQ(current_names(), (Names{"a", "b"}));
    EXPECT_EQ(read_file(a.file("a")), "a!");
    EXPECT_EQ(read_file(a.file("b")), "b!");
    EXPECT_EQ(list_dir(a.path), (Names{"a", "b"}));
}

TEST_F(Apply, RestoreFlagsAFirstNameNowTakenOnDisk) {
    files(a, {"old"});
    rename_to({"new"});
    apply_changes();
    write_file(a.file("old"), "foreign");
    restore_original_names();
    EXPECT_EQ(entry_list.items[0].flags, (u32)ENTRY_FILE_EXISTS);
    apply_changes();
    EXPECT_EQ(read_file(a.file("old")), "foreign");
    EXPECT_EQ(read_file(a.file("new")), "old!");
}

// A new name that another row leaves needs no look-up of its own only while
// that row's file is seen under it: a stranger put there makes the row red.
// Either with the listings and the journal's batch made on a thread beside
// the look at the files (which learns only later that b.txt is not the
// row's), or after it.
TEST_F(Apply, ANameAnotherRowLeavesIsTakenWhileAStrangerHoldsIt) {
    for (bool beside : {false, true})
        for (bool stranger : {false, true}) {
            SCOPED_TRACE(stranger ? "a stranger under b.txt" : "b.txt is the row's");
            SCOPED_TRACE(beside ? "made beside the look" : "made after the look");
            tuning.apply_beside_from = beside ? 0 : Tuning{}.apply_beside_from;
            reset_entry_list();
            TempDir d;
            files(d, {"a.txt", "b.txt"});
            if (stranger) {
                ASSERT_EQ(rename(d.file("b.txt").c_str(), d.file("rescued").c_str()), 0);
                write_file(d.file("b.txt"), "stranger");
            }
            rename_to({"b.txt", "a.txt"});
            apply_changes();
            EXPECT_EQ((entry_list.items[0].flags & ENTRY_FILE_EXISTS) != 0, stranger);
            EXPECT_EQ(any_file_exists, stranger ? 1 : 0);
            if (stranger) {
                EXPECT_EQ(list_dir(d.path), (Names{"a.txt", "b.txt", "rescued"}));
                EXPECT_EQ(read_file(d.file("b.txt")), "stranger");
            } else {
                EXPECT_EQ(read_file(d.file("a.txt")), "b.txt!");
                EXPECT_EQ(read_file(d.file("b.txt")), "a.txt!");
            }
        }
}

// A row left under a temporary name is never trusted blindly: after the user
// rescued that file in a shell, neither the next Apply nor Restore + Apply
// may give any other file that row's new name, whatever now holds the
// temporary name.
TEST_F(Apply, StrandedRowRenamesNothingWrongly) {
    for (bool stranger : {false, true}) {
        SCOPED_TRACE(stranger ? "a stranger's file has the temporary name" : "the temporary name is free");
        reset_entry_list();
        TempDir d;
        files(d, {"a.txt", "b.txt", "c.txt", "d.txt"});
        ASSERT_TRUE(make_dir(d.file("folder")));
        // A folder's name is taken like a file's: the row is red, nothing moves.
        rename_to({"b.txt", "folder", "c.txt", "d.txt"});
        apply_changes();
        EXPECT_NE(entry_list.items[1].flags & ENTRY_FILE_EXISTS, 0u);
        EXPECT_EQ(list_dir(d.path), (Names{"a.txt", "b.txt", "c.txt", "d.txt", "folder"}));

        // A name the file system refuses: b.txt steps aside so that a.txt can
        // take its name, and stays under its temporary name.
        rename_to({"b.txt", "no/such/folder", "c.txt", "d.txt"});
        apply_changes();
        EXPECT_EQ(current_names(), (Names{"b.txt", "__TWK__TEMP__1", "c.txt", "d.txt"}));
        EXPECT_NE(entry_list.items[1].flags & ENTRY_MOVE_FAILED, 0u);
        EXPECT_EQ(read_file(d.file("__TWK__TEMP__1")), "b.txt!");

        // The user rescues the file in a shell, edits the row, sorts by new
        // name, and swaps c and d so that this Apply needs temporary names.
        ASSERT_EQ(rename(d.file("__TWK__TEMP__1").c_str(), d.file("rescued").c_str()), 0);
        if (stranger) write_file(d.file("__TWK__TEMP__1"), "stranger");
        set_new_name(1, "zzz.txt");
        set_new_name(2, "d.txt");
        set_new_name(3, "c.txt");
        sort_mode = SORT_NEW_NAME;
        sort_entries();
        apply_changes();
        EXPECT_FALSE(path_exists(d.file("zzz.txt")));
        EXPECT_EQ(read_file(d.file("rescued")), "b.txt!");
        EXPECT_EQ(read_file(d.file("c.txt")), "d.txt!");
        EXPECT_EQ(read_file(d.file("d.txt")), "c.txt!");
        EXPECT_EQ(apply_last_failed, 1);
        for (i32 i = 0; i < entry_list.count; i++) {
            const FileEntry& e = entry_list.items[i];
            bool stranded = from_buf(e.original_name) == "b.txt";
            EXPECT_EQ((e.flags & ENTRY_MOVE_FAILED) != 0, stranded) << i;
            if (stranded) {
                EXPECT_EQ(entry_failure(e), stranger ? (int)APPLY_FILE_CHANGED : (int)OS_MOVE_SOURCE_MISSING);
            }
        }

        // Restore + Apply puts every file that is still the row's own back
        // under its first name, and nothing under b.txt's.
        restore_original_names();
        apply_changes();
        Names want = {"a.txt", "c.txt", "d.txt", "folder", "rescued"};
        if (stranger) want.insert(want.begin(), "__TWK__TEMP__1");
        EXPECT_EQ(list_dir(d.path), want);
        EXPECT_EQ(read_file(d.file("a.txt")), "a.txt!");
        EXPECT_EQ(read_file(d.file("c.txt")), "c.txt!");
        EXPECT_EQ(read_file(d.file("d.txt")), "d.txt!");
        EXPECT_EQ(read_file(d.file("rescued")), "b.txt!");
        if (stranger) {
            EXPECT_EQ(read_file(d.file("__TWK__TEMP__1")), "stranger");
        }
    }
    sort_mode = SORT_ADDED;
}

// Every row that was not renamed is marked with its reason and keeps its
// edit; one line per such row and a summary go to standard output.
TEST_F(Apply, EveryFailureIsMarkedAndReported) {
    files(a, {"1", "2", "3", "4"});
    rename_to({"one", "no/such/two", "three", "4"});
    remove_tree(a.file("3"));
    testing::internal::CaptureStdout();
    apply_changes();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(current_names(), (Names{"one", "2", "3", "4"}));
    EXPECT_EQ(new_names(), (Names{"one", "no/such/two", "three", "4"}));
    std::vector<int> reasons;
    for (i32 i = 0; i < entry_list.count; i++) {
        const FileEntry& e = entry_list.items[i];
        reasons.push_back(e.flags & ENTRY_MOVE_FAILED ? entry_failure(e) : 0);
    }
    EXPECT_EQ(reasons, (std::vector<int>{0, OS_MOVE_BAD_NAME, OS_MOVE_SOURCE_MISSING, 0}));
    EXPECT_EQ(out, "Not renamed: " + a.path +
                       "2 -> no/such/two: the file system refuses the new name\n"
                       "Not renamed: " +
                       a.path +
                       "3 -> three: the file is not there any more\n"
                       "Renamed 1 of 3 files; 2 failed\n");
    // The key's action: a caret at the end of each failed row, nothing else.
    Selection s = {0, 1};
    entry_add_selection(&entry_list.items[0], s);
    EXPECT_EQ(select_failed_rows(false), 2);
    EXPECT_EQ(sels_of(entry_list.items[0]), Sels{});
    EXPECT_EQ(sels_of(entry_list.items[1]), (Sels{{11, 11}}));
    EXPECT_EQ(sels_of(entry_list.items[2]), (Sels{{5, 5}}));
    EXPECT_EQ(sels_of(entry_list.items[3]), Sels{});
    set_new_name(2, "three.txt");
    EXPECT_EQ(select_failed_rows(true), 2);
    EXPECT_EQ(sels_of(entry_list.items[2]), (Sels{{5, 5}}));
    set_new_name(2, "three");
    // The next Apply starts clean: fixed rows lose their marks.
    set_new_name(1, "two");
    testing::internal::CaptureStdout();
    apply_changes();
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Not renamed: " + a.path +
                       "3 -> three: the file is not there any more\n"
                       "Renamed 1 of 2 files; 1 failed\n");
    EXPECT_EQ(entry_list.items[1].flags & ENTRY_MOVE_FAILED, 0u);
}

// Thousands get separators in the summary.
TEST_F(Apply, SummaryCountsWithSeparators) {
    std::vector<std::string> names;
    for (int i = 0; i < 1234; i++) {
        std::string n = "f" + std::to_string(i);
        write_file(a.file(n), "x");
        names.push_back(a.file(n));
    }
    drop_files(names);
    for (i32 i = 0; i < entry_list.count; i++) set_new_name(i, "g" + std::to_string(i));
    remove_tree(a.file("f7"));
    testing::internal::CaptureStdout();
    apply_changes();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("\nRenamed 1,233 of 1,234 files; 1 failed\n"), std::string::npos) << out;
}

// Case by folder: where the folder tells case apart, a.txt and A.txt are two
// files that can be renamed side by side; a case-only rename onto another
// file is red. Where it does not, a case-only rename still works (through a
// temporary name where the system refuses a rename onto the same file).
TEST_F(Apply, CaseOnlyRenamesAndNamesThatDifferInCase) {
    const bool sensitive = file_names_differ_in_case(a.path);
    if (sensitive) {
        files(a, {"a.txt", "A.txt", "c.txt", "d.txt", "D.txt"});
        rename_to({"b.txt", "B.txt", "C.txt", "D.txt", "e.txt"});
        check_duplicate_names();
        EXPECT_EQ(any_duplicate_name, 0);
        // d.txt -> D.txt waits for D.txt to leave: a chain, not a clash.
        apply_changes();
        EXPECT_EQ(apply_last_failed, 0);
        EXPECT_EQ(list_dir(a.path), (Names{"B.txt", "C.txt", "D.txt", "b.txt", "e.txt"}));
        EXPECT_EQ(read_file(a.file("b.txt")), "a.txt!");
        EXPECT_EQ(read_file(a.file("B.txt")), "A.txt!");
        EXPECT_EQ(read_file(a.file("D.txt")), "d.txt!");
        // A case-only rename onto another file of that name: red, nothing moves.
        write_file(a.file("E.txt"), "foreign");
        set_new_name(4, "E.txt");
        apply_changes();
        EXPECT_NE(entry_list.items[4].flags & ENTRY_FILE_EXISTS, 0u);
        EXPECT_EQ(read_file(a.file("E.txt")), "foreign");
        EXPECT_EQ(read_file(a.file("e.txt")), "D.txt!");
    } else {
        files(a, {"a.txt", "c.txt"});
        rename_to({"A.TXT", "b.txt"});
        apply_changes();
        EXPECT_EQ(apply_last_failed, 0);
        EXPECT_EQ(list_dir(a.path), (Names{"A.TXT", "b.txt"}));
        EXPECT_EQ(read_file(a.file("A.TXT")), "a.txt!");
        // A row whose new name is another row's old name in another case
        // waits for it, as the folder sees one name.
        rename_to({"x.txt", "A.txt"});
        apply_changes();
        EXPECT_EQ(apply_last_failed, 0);
        EXPECT_EQ(list_dir(a.path), (Names{"A.txt", "x.txt"}));
        EXPECT_EQ(read_file(a.file("A.txt")), "c.txt!");
    }
}

// The link fallback that cannot remove the second name it made: the row
// fails, both names still lead to the one file, and the report names the
// stray link so the user can remove it.
TEST_F(Apply, StrayLinkOfTheFallbackIsReported) {
    if (move_fallback_choices().size() < 2) GTEST_SKIP() << "no link fallback here";
    files(a, {"a", "c"});
    rename_to({"b", "d"});
    tuning.move_fallback = MOVE_NO_UNLINK;
    testing::internal::CaptureStdout();
    apply_changes();
    std::string out = testing::internal::GetCapturedStdout();
    tuning.move_fallback = MOVE_NORMAL;
    EXPECT_EQ(out, "Not renamed: " + a.path +
                       "a -> b: not moved, and a second link to the file could not be removed (" + a.path +
                       "b)\n"
                       "Not renamed: " +
                       a.path + "c -> d: not moved, and a second link to the file could not be removed (" + a.path +
                       "d)\n"
                       "Renamed 0 of 2 files; 2 failed\n");
    EXPECT_EQ(current_names(), (Names{"a", "c"}));
    EXPECT_EQ(entry_failure(entry_list.items[0]), OS_MOVE_STRAY_LINK);
    EXPECT_EQ(list_dir(a.path), (Names{"a", "b", "c", "d"}));
    EXPECT_EQ(read_file(a.file("b")), "a!");
}
