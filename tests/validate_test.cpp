// Duplicate new names and new names taken on disk.
#include <gtest/gtest.h>

#include <filesystem>

#include "rename/validate.h"
#include "tests/test_support.h"

class Validate : public ::testing::Test {
protected:
    void SetUp() override { reset_entry_list(); }
    void TearDown() override { reset_entry_list(); }

    // Drops files with these names (created in folder d) and gives them new names.
    void rows(const TempDir& d, std::vector<std::pair<std::string, std::string>> names) {
        for (auto& n : names) {
            write_file(d.file(n.first), n.first);
            drop_files({d.file(n.first)});
            set_new_name(entry_list.count - 1, n.second);
        }
    }
    // The marks of these two checks (names over 255 units are also too long
    // for Windows, which name_rules_test.cpp looks at).
    std::vector<u32> flags() {
        std::vector<u32> f;
        for (i32 i = 0; i < entry_list.count; i++)
            f.push_back(entry_list.items[i].flags & ~(ENTRY_BAD_NAME | ENTRY_NAME_RULE_MASK));
        return f;
    }
    TempDir a, b;
};

const u32 DUP = ENTRY_DUPLICATE_NAME, EXISTS = ENTRY_FILE_EXISTS;

TEST_F(Validate, DuplicatesFoldCaseWithinOneFolderOnly) {
    rows(a, {{"1", "photo.jpg"}, {"2", "photo.jpg"}, {"3", "other"}});
    rows(b, {{"4", "photo.jpg"}});
    check_duplicate_names();
    EXPECT_EQ(flags(), (std::vector<u32>{DUP, DUP, 0, 0}));
    EXPECT_EQ(any_duplicate_name, 1);

    set_new_name(1, "photo2.jpg");
    check_duplicate_names();  // the marks follow the names
    EXPECT_EQ(flags(), (std::vector<u32>{0, 0, 0, 0}));
    EXPECT_EQ(any_duplicate_name, 0);
}

// Letter case counts where the folder tells names apart by case, and only
// there: a.txt and A.txt side by side are two names, not a clash.
TEST_F(Validate, CaseCountsWhereTheFolderTellsCaseApart) {
    const bool sensitive = file_names_differ_in_case(a.path);
    rows(a, {{"1", "Photo.jpg"}, {"2", "photo.jpg"}});
    for (i32 i = 0; i < entry_list.count; i++) EXPECT_EQ(entry_list.items[i].case_sensitive, sensitive ? 1 : 0);
    check_duplicate_names();
    EXPECT_EQ(flags(), sensitive ? (std::vector<u32>{0, 0}) : (std::vector<u32>{DUP, DUP}));
    // Rows made without a look at the disk fold case: the safe side.
    reset_entry_list();
    add_entry(a.path, "x");
    add_entry(a.path, "y");
    set_new_name(0, "same");
    set_new_name(1, "SAME");
    check_duplicate_names();
    EXPECT_EQ(flags(), (std::vector<u32>{DUP, DUP}));
}

TEST_F(Validate, FoldersDifferingInCaseAreNeverDuplicates) {
    // On Windows "A" and "a" are one folder, so there is no second folder to drop from.
    if (!file_names_differ_in_case(a.path)) GTEST_SKIP() << "file names here do not differ in case";
    std::string upper = a.file("A/"), lower = a.file("a/");
    ASSERT_TRUE(make_dir(upper));
    ASSERT_TRUE(make_dir(lower));
    write_file(upper + "x", "1");
    write_file(lower + "y", "2");
    drop_files({upper + "x", lower + "y"});
    set_new_name(0, "same");
    set_new_name(1, "same");
    check_duplicate_names();
    EXPECT_EQ(flags(), (std::vector<u32>{0, 0}));
    EXPECT_EQ(any_duplicate_name, 0);
}

TEST_F(Validate, EmptyNamesAndTheFirst512Bytes) {
    std::string base(512, 'n');
    rows(a, {{"1", ""}, {"2", base + "-one"}, {"3", base + "-two"}, {"4", "lone"}});
    check_duplicate_names();
    EXPECT_EQ(flags(), (std::vector<u32>{0, DUP, DUP, 0}));  // one empty name alone is fine
    set_new_name(3, "");
    check_duplicate_names();
    EXPECT_EQ(flags(), (std::vector<u32>{DUP, DUP, DUP, DUP}));
    set_new_name(2, base.substr(0, 511) + "-two");  // differs within 512 bytes
    set_new_name(3, "lone");
    check_duplicate_names();
    EXPECT_EQ(flags(), (std::vector<u32>{0, 0, 0, 0}));
}

TEST_F(Validate, EachPassKeepsTheOtherPassesBit) {
    rows(a, {{"1", "x"}, {"2", "x"}});
    entry_list.items[0].flags = EXISTS | 0x80;
    check_duplicate_names();
    EXPECT_EQ(entry_list.items[0].flags, EXISTS | 0x80 | DUP);
    check_existing_files();
    EXPECT_EQ(entry_list.items[0].flags, 0x80 | DUP);
}

TEST_F(Validate, ExistingFilesOutsideTheList) {
    // Anything at all at a new name that is not a row's file is a conflict.
    write_file(a.file("taken"), "foreign");
    ASSERT_TRUE(make_dir(a.file("folder")));
    std::vector<std::pair<std::string, std::string>> names = {{"1", "taken"},   // a foreign file holds the name
                                                              {"2", "folder"},  // a folder
                                                              {"3", "free"},
                                                              {"4", "4"}};  // unchanged
    std::vector<u32> want = {EXISTS, EXISTS, 0, 0};
    if (make_symlink("nowhere", a.file("dangling"))) {
        names.push_back({"5", "dangling"});  // a link that leads nowhere still holds its name
        want.push_back(EXISTS);
    }
    if (make_fifo(a.file("pipe"))) {
        names.push_back({"6", "pipe"});
        want.push_back(EXISTS);
    }
    rows(a, names);
    check_existing_files();
    EXPECT_EQ(flags(), want);
    EXPECT_EQ(any_file_exists, 1);
    EXPECT_EQ(read_file(a.file("taken")), "foreign");

    remove_tree(a.file("taken"));
    remove_tree(a.file("folder"));
    remove_tree(a.file("dangling"));
    remove_tree(a.file("pipe"));
    check_existing_files();
    EXPECT_EQ(flags(), std::vector<u32>(want.size(), 0));
    EXPECT_EQ(any_file_exists, 0);
}

// With identities known (real drops), the thing at a new name is compared by
// identity: a row's own file under another spelling is no conflict, and a
// listed file moved away by this Apply is none either.
TEST_F(Validate, ExistingThingsComparedByIdentity) {
    for (const char* n : {"a", "b", "c"}) write_file(a.file(n), n);
    drop_files({a.file("a"), a.file("b"), a.file("c")});
    ASSERT_EQ(entry_list.count, 3);
    set_new_name(0, "b");  // b is row 1's file, which moves on to d
    set_new_name(1, "d");
    set_new_name(2, "c2");
    check_existing_files();
    EXPECT_EQ(flags(), (std::vector<u32>{0, 0, 0}));
    // A hard link to row 0's own file under the new name: the same file.
    ASSERT_EQ(std::filesystem::exists(a.file("c2")), false);
    std::error_code ec;
    std::filesystem::create_hard_link(a.file("c"), a.file("c2"), ec);
    if (!ec) {
        check_existing_files();
        EXPECT_EQ(flags(), (std::vector<u32>{0, 0, 0}));
        remove_tree(a.file("c2"));
    }
    // A foreign folder at d: row 1 is red.
    ASSERT_TRUE(make_dir(a.file("d")));
    check_existing_files();
    EXPECT_EQ(flags(), (std::vector<u32>{0, EXISTS, 0}));
}

TEST_F(Validate, SwapAndCaseOnlyRenamesRaiseNoFlag) {
    rows(a, {{"a.txt", "b.txt"}, {"b.txt", "a.txt"}, {"c.txt", "C.TXT"}});
    check_duplicate_names();
    check_existing_files();
    EXPECT_EQ(flags(), (std::vector<u32>{0, 0, 0}));
    EXPECT_EQ(any_duplicate_name + any_file_exists, 0);
}

TEST_F(Validate, ListedFileFoundOnlyByCaseIsKnownByItsIdentity) {
    // b.txt -> c.txt and y.txt -> B.TXT. On a case-insensitive file system B.TXT
    // finds b.txt.
    rows(a, {{"b.txt", "c.txt"}, {"y.txt", "B.TXT"}});
    check_existing_files();
    if (!file_names_differ_in_case(a.path)) {
        // Windows: B.TXT opens b.txt, which is row 0's file by its identity and
        // moves away in this Apply, so y is not marked.
        EXPECT_EQ(flags(), (std::vector<u32>{0, 0}));
        return;
    }
    // Here the file system is case-sensitive: B.TXT is simply free.
    EXPECT_EQ(flags(), (std::vector<u32>{0, 0}));
    // With a real B.TXT on disk that is not a row's current name, y is marked.
    write_file(a.file("B.TXT"), "foreign");
    check_existing_files();
    EXPECT_EQ(flags(), (std::vector<u32>{0, EXISTS}));
}

TEST_F(Validate, EmptyListClearsTheGlobalFlags) {
    any_duplicate_name = 1;
    any_file_exists = 1;
    check_duplicate_names();
    check_existing_files();
    EXPECT_EQ(any_duplicate_name, 0);
    EXPECT_EQ(any_file_exists, 0);
}

TEST_F(Validate, PathTooLongForTheBufferIsNotTested) {
    // directory + "f" is exactly 4095 bytes and names a foreign file; the new
    // name "f-more" does not fit, and its path cut to the buffer would be "f".
    std::string deep = make_deep_dir(a.path, OS_PATH_CAPACITY - 2);
    if (deep.empty()) GTEST_SKIP() << "this file system takes no folder path that long";
    write_file(deep + "f", "foreign");
    ASSERT_EQ(read_file(deep + "f"), "foreign");
    add_entry(deep, "g");
    set_new_name(0, "f-more");
    check_existing_files();
    EXPECT_EQ(flags(), (std::vector<u32>{0}));
    set_new_name(0, "f");  // fits: now the foreign file is found
    check_existing_files();
    EXPECT_EQ(flags(), (std::vector<u32>{EXISTS}));
}
