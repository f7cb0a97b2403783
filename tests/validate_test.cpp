// Duplicate new names and new names taken on disk.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <filesystem>

#include "base/tuning.h"
#include "base/unicode.h"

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
    for (i32 i = 0; i < entry_list.count; i++)
        EXPECT_EQ(entry_folder(entry_list.items[i]).case_sensitive, sensitive ? 1 : 0);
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

// The clash rule of each kind of folder, on rows made without the disk: the
// folder's rule set by hand as the drop would set it.
TEST_F(Validate, ClashesByTheFoldersCaseRule) {
    const u32 ALIKE = ENTRY_LOOKALIKE_NAME;
    const u8 EXACT = 255;  // a folder that tells case apart
    const struct {
        const char* a;
        const char* b;
        u8 rule;
        u32 want;
    } cases[] = {
        // Windows, NTFS, exFAT, vfat: simple upper case, no normalization.
        {"Äpfel.txt", "äpfel.txt", UNICODE_MATCH_UPPER, DUP},
        {"ΟΔΟΣ.txt", "οδος.txt", UNICODE_MATCH_UPPER, DUP},
        {"Straße.txt", "STRASSE.txt", UNICODE_MATCH_UPPER, ALIKE},  // two names, full folding reads one
        {"ı.txt", "I.txt", UNICODE_MATCH_UPPER, DUP},
        {"Café.txt", "Cafe\u0301.txt", UNICODE_MATCH_UPPER, ALIKE},  // two names there, one look
        {"CAFÉ.txt", "cafe\u0301.txt", UNICODE_MATCH_UPPER, ALIKE},  // and by case too
        {"\u212A.txt", "k.txt", UNICODE_MATCH_UPPER, ALIKE},         // Kelvin sign: NFC gives K
        // ext4 and f2fs casefold, HFS+: decomposed, fully folded.
        {"Straße.txt", "STRASSE.txt", UNICODE_MATCH_FOLD, DUP},
        {"Café.txt", "CAFE\u0301.txt", UNICODE_MATCH_FOLD, DUP},
        {"Äpfel.txt", "äpfel.txt", UNICODE_MATCH_FOLD, DUP},
        // Not known: either rule's clash is one.
        {"Straße.txt", "STRASSE.txt", 0, DUP},
        {"ı.txt", "I.txt", 0, DUP},
        // A folder that tells case apart: bytes, and NFC shows the look-alikes.
        {"Äpfel.txt", "äpfel.txt", EXACT, 0},
        {"Café.txt", "Cafe\u0301.txt", EXACT, ALIKE},
        {"Café.txt", "CAFE\u0301.txt", EXACT, 0},
        {"Café.txt", "Café.txt", EXACT, DUP},
        {"a.txt", "A.txt", EXACT, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b + " rule " + std::to_string(c.rule));
        reset_entry_list();
        add_entry(a.path, "1");
        add_entry(a.path, "2");
        add_entry(b.path, "3");  // another folder: never a clash, never alike
        for (i32 i = 0; i < 3; i++) {
            set_row_case(&entry_list.items[i], c.rule == EXACT, c.rule == EXACT ? 0 : c.rule);
        }
        set_new_name(0, c.a);
        set_new_name(1, c.b);
        set_new_name(2, c.a);
        check_duplicate_names();
        EXPECT_EQ(flags(), (std::vector<u32>{c.want, c.want, 0}));
        EXPECT_EQ(any_duplicate_name, c.want == DUP ? 1 : 0);
        EXPECT_EQ(any_lookalike_name, c.want == ALIKE ? 1 : 0);
        EXPECT_EQ(entry_mark_reason(entry_list.items[0]) != nullptr, c.want != 0);
        EXPECT_EQ(entry_mark_reason(entry_list.items[2]), nullptr);
    }
}

// A third spelling joins the marks: one row clashes with the first, and both
// read as the second.
TEST_F(Validate, LookAlikesBesideAClash) {
    add_entry(a.path, "1");
    add_entry(a.path, "2");
    add_entry(a.path, "3");
    for (i32 i = 0; i < 3; i++) set_row_case(&entry_list.items[i], 1, entry_folder(entry_list.items[i]).fold_rule);
    set_new_name(0, "Café");
    set_new_name(1, "Cafe\u0301");
    set_new_name(2, "Café");
    check_duplicate_names();
    EXPECT_EQ(flags(),
              (std::vector<u32>{DUP | ENTRY_LOOKALIKE_NAME, ENTRY_LOOKALIKE_NAME, DUP | ENTRY_LOOKALIKE_NAME}));
    set_new_name(1, "Cafe");
    check_duplicate_names();
    EXPECT_EQ(flags(), (std::vector<u32>{DUP, 0, DUP}));
    EXPECT_EQ(any_lookalike_name, 0);
}

// The table and the pairwise scan find the same marks, on many rows in a
// few folders and on the worker threads.
TEST_F(Validate, LookAlikesOnManyRowsMatchThePairwiseScan) {
    const char* forms[] = {"Café", "Cafe\u0301", "CAFÉ", "cafe", "Ärger", "A\u0308rger", "x"};
    for (i32 i = 0; i < 12000; i++) {
        add_entry(i % 3 == 0 ? a.path : b.path, "n");
        set_row_case(&entry_list.items[i], i % 2, i % 2 ? 0 : UNICODE_MATCH_UPPER);
        set_new_name(i, std::string(forms[i % 7]) + std::to_string(i % 50) + ".txt");
    }
    tuning.duplicate_check_sets = 4;
    check_duplicate_names();
    tuning.duplicate_check_sets = 0;
    std::vector<u32> table = flags();
    bool some_alike = false;
    for (u32 f : table) some_alike |= (f & ENTRY_LOOKALIKE_NAME) != 0;
    EXPECT_TRUE(some_alike);
    // The reference: every pair.
    for (i32 i = 0; i < entry_list.count; i++) entry_list.items[i].flags = 0;
    std::vector<u32> want(entry_list.count, 0);
    for (i32 i = 0; i < 120; i++) {  // a sample of rows against all others
        const FileEntry& x = entry_list.items[i * 97 % entry_list.count];
        u32 w = 0;
        for (i32 j = 0; j < entry_list.count; j++) {
            const FileEntry& y = entry_list.items[j];
            if (&x == &y || from_buf(entry_folder(x).path) != from_buf(entry_folder(y).path)) continue;
            const bool exact = entry_folder(x).case_sensitive && entry_folder(y).case_sensitive;
            const u8 rule = entry_folder(x).fold_rule == entry_folder(y).fold_rule ? entry_folder(x).fold_rule : 0;
            std::string nx = from_buf(x.new_name), ny = from_buf(y.new_name);
            auto key = [](const std::string& s, u8 r) {
                std::string out(64 * s.size() + 1, '\0');
                out.resize((size_t)utf8_match_key(s.data(), (i64)s.size(), r, &out[0], (i64)out.size()));
                return out;
            };
            bool clash = exact ? nx == ny
                               : (rule ? key(nx, rule) == key(ny, rule)
                                       : key(nx, UNICODE_MATCH_UPPER) == key(ny, UNICODE_MATCH_UPPER) ||
                                             key(nx, UNICODE_MATCH_FOLD) == key(ny, UNICODE_MATCH_FOLD));
            if (clash) w |= DUP;
            else {
                std::string cx(3 * nx.size() + 1, '\0'), cy(3 * ny.size() + 1, '\0');
                cx.resize((size_t)utf8_nfc(nx.data(), (i64)nx.size(), &cx[0], (i64)cx.size()));
                cy.resize((size_t)utf8_nfc(ny.data(), (i64)ny.size(), &cy[0], (i64)cy.size()));
                if (!exact) {
                    cx = key(cx, UNICODE_MATCH_FOLD);
                    cy = key(cy, UNICODE_MATCH_FOLD);
                }
                if (cx == cy) w |= ENTRY_LOOKALIKE_NAME;
            }
        }
        EXPECT_EQ(table[i * 97 % entry_list.count], w) << i * 97 % entry_list.count << " " << from_buf(x.new_name);
        if (HasFailure()) break;
    }
}

#ifndef _WIN32
// A loop-mounted vfat image: names that Windows takes for one are one name
// (where this machine lets a test mount it).
TEST_F(Validate, VfatFolderFoldsByUpperCase) {
    if (getuid() != 0) GTEST_SKIP() << "mounting a vfat image needs root";
    TempDir work;
    const std::string image = work.path + "fat.img", mount_point = work.path + "mnt/";
    std::filesystem::create_directories(mount_point);
    std::string make = "truncate -s 4M '" + image + "' && mkfs.vfat '" + image + "' >/dev/null 2>&1";
    if (system(make.c_str()) != 0) GTEST_SKIP() << "mkfs.vfat is missing (dosfstools)";
    // The kernel's vfat, or else FAT through FUSE (fusefat) where the kernel has no vfat.
    std::string mount = "mount -o loop,utf8 '" + image + "' '" + mount_point + "' 2>/dev/null || fusefat -o rw+ '" +
                        image + "' '" + mount_point + "' >/dev/null 2>&1";
    if (system(mount.c_str()) != 0) GTEST_SKIP() << "this machine refuses to mount a vfat image here";
    write_file(mount_point + "apfel.txt", "1");
    write_file(mount_point + "other.txt", "2");
    drop_files({mount_point + "apfel.txt", mount_point + "other.txt"});
    ASSERT_EQ(entry_list.count, 2);
    EXPECT_EQ(entry_folder(entry_list.items[0]).case_sensitive, 0);
    EXPECT_EQ(entry_folder(entry_list.items[0]).fold_rule, UNICODE_MATCH_UPPER);
    set_new_name(0, "Äpfel.txt");
    set_new_name(1, "äpfel.txt");
    check_duplicate_names();
    EXPECT_EQ(flags(), (std::vector<u32>{DUP, DUP}));
    reset_entry_list();
    std::string umount = "umount '" + mount_point + "'";
    EXPECT_EQ(system(umount.c_str()), 0);
}
#endif
