// Owned strings, growable arrays, selection merging and dropping files.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>

#include "rename/entries.h"
#include "rename/history.h"
#include "rename/transforms.h"
#include "rename/validate.h"
#include "tests/test_support.h"

TEST(StrBuf, CapacityRuleAndCopy) {
    struct Case {
        i64 n;
        i64 cap;
    };
    const Case cases[] = {{0, 32}, {1, 32}, {32, 32}, {33, 64}, {64, 64}, {65, 128}, {1000, 1024}};
    std::string bytes(1000, 'x');
    for (const Case& c : cases) {
        StrBuf s = strbuf_from_bytes(c.n, bytes.data());
        EXPECT_EQ(s.cap, c.cap) << "n=" << c.n;
        EXPECT_EQ(s.len, c.n);
        ASSERT_NE(s.data, nullptr);
        EXPECT_EQ(s.data[s.len], 0);
        EXPECT_EQ(std::string(s.data, s.len), bytes.substr(0, c.n));
        strbuf_free(&s);
    }
    // A null pointer gives an empty string that still owns its block.
    StrBuf s = strbuf_from_bytes(5, nullptr);
    EXPECT_EQ(s.len, 0);
    EXPECT_EQ(s.cap, 32);
    ASSERT_NE(s.data, nullptr);
    EXPECT_EQ(s.data[0], 0);
    strbuf_free(&s);
}

// A short text grows to the allocator's next chunk with a few bytes over (a
// name typed into), a long one doubles.
TEST(StrBuf, AppendGrowsAndKeepsTerminator) {
    StrBuf s = strbuf_from_bytes(3, "abc");
    strbuf_append(&s, 0, "zzz");
    strbuf_append(&s, -4, "zzz");
    EXPECT_EQ(from_buf(s), "abc");
    strbuf_append(&s, 30, std::string(30, 'd').data());  // 33 bytes: 32 -> 55 (a 56-byte block, 64 with its header)
    EXPECT_EQ(s.cap, 55);
    EXPECT_EQ(s.len, 33);
    strbuf_append(&s, 100, std::string(100, 'e').data());  // 133: 55 -> 151
    EXPECT_EQ(s.cap, 151);
    strbuf_append(&s, 200, std::string(200, 'f').data());  // 333: 151 -> 302 -> 604
    EXPECT_EQ(s.cap, 604);
    EXPECT_EQ(from_buf(s), "abc" + std::string(30, 'd') + std::string(100, 'e') + std::string(200, 'f'));
    EXPECT_EQ(s.data[s.len], 0);

    strbuf_clear(&s);
    EXPECT_EQ(s.len, 0);
    EXPECT_EQ(s.data[0], 0);
    EXPECT_EQ(s.cap, 604);  // the block stays
    strbuf_free(&s);
    EXPECT_EQ(s.data, nullptr);

    // A string without a block (as after a failed allocation) can still grow.
    StrBuf empty = {0, nullptr, 0};
    strbuf_append(&empty, 4, "wxyz");
    EXPECT_EQ(from_buf(empty), "wxyz");
    strbuf_free(&empty);
}

TEST(StrBuf, GrowsBy8MiBAbove8MiB) {
    StrBuf s = strbuf_from_bytes(0x800000, nullptr);
    EXPECT_EQ(s.cap, 0x800000);
    std::string big(0x800001, 'q');
    strbuf_append(&s, (i64)big.size(), big.data());
    EXPECT_EQ(s.cap, 0x1000000);  // 8 MiB is not below 8 MiB: adds 8 MiB
    strbuf_append(&s, (i64)big.size(), big.data());
    EXPECT_EQ(s.cap, 0x1800000);  // adds 8 MiB again; doubling would give 32 MiB
    EXPECT_EQ(s.len, 2 * (i64)big.size());
    EXPECT_EQ(s.data[s.len], 0);
    strbuf_free(&s);
}

TEST(Array, PushGrowthAndRemoveRange) {
    struct Ints {
        i32 count;
        i32 capacity;
        i32* items;
    };
    Ints a = {0, 2, (i32*)os_alloc(2 * sizeof(i32))};
    for (i32 v = 0; v < 5; v++) array_push(&a, sizeof(i32), &v);
    EXPECT_EQ(a.count, 5);
    EXPECT_EQ(a.capacity, 8);
    for (i32 v = 0; v < 5; v++) EXPECT_EQ(a.items[v], v);

    auto contents = [&]() { return std::vector<i32>(a.items, a.items + a.count); };
    array_remove_range(&a, sizeof(i32), 1, 2);
    EXPECT_EQ(contents(), (std::vector<i32>{0, 3, 4}));
    array_remove_range(&a, sizeof(i32), 3, 1);  // start at the end: nothing
    array_remove_range(&a, sizeof(i32), 1, 0);  // empty run: nothing
    EXPECT_EQ(contents(), (std::vector<i32>{0, 3, 4}));
    array_remove_range(&a, sizeof(i32), -1, 2);  // start below 0 shortens the run
    EXPECT_EQ(contents(), (std::vector<i32>{3, 4}));
    array_remove_range(&a, sizeof(i32), 1, 50);  // reaching past the end truncates
    EXPECT_EQ(contents(), (std::vector<i32>{3}));
    os_free(a.items);

    // An array that got no block grows from nothing.
    Ints b = {0, 0, nullptr};
    i32 v = 7;
    array_push(&b, sizeof(i32), &v);
    ASSERT_EQ(b.count, 1);
    EXPECT_EQ(b.items[0], 7);
    os_free(b.items);
}

TEST(Array, LargeElementsGrowBy8MiBWorth) {
    // 1 MiB elements: 8 of them exceed 0x7FFFFF bytes, so capacity then grows by 8.
    struct Big {
        char bytes[0x100000];
    };
    struct Bigs {
        i32 count;
        i32 capacity;
        Big* items;
    };
    Bigs a = {0, 8, (Big*)os_alloc(8 * sizeof(Big))};
    static Big one;
    for (int i = 0; i < 9; i++) {
        one.bytes[0] = (char)i;
        array_push(&a, sizeof(Big), &one);
    }
    EXPECT_EQ(a.capacity, 16);
    EXPECT_EQ(a.count, 9);
    EXPECT_EQ(a.items[8].bytes[0], 8);
    os_free(a.items);
}

static std::vector<std::pair<i32, i32>> normalized(std::vector<std::pair<i32, i32>> in) {
    FileEntry e;
    memset(&e, 0, sizeof e);
    for (auto& p : in) {
        Selection s = {p.first, p.second};
        entry_add_selection(&e, s);
    }
    selections_normalize(&e);
    std::vector<std::pair<i32, i32>> out;
    for (i32 i = 0; i < e.selections.count; i++)
        out.push_back({e.selections.items[i].anchor, e.selections.items[i].caret});
    selection_list_free(&e.selections);
    std::sort(out.begin(), out.end());
    return out;
}

TEST(Selections, NormalizeMergesTouchingAndOverlapping) {
    using V = std::vector<std::pair<i32, i32>>;
    struct Case {
        V in;
        V out;
    };
    const Case cases[] = {
        {{{2, 5}, {5, 5}}, {{2, 5}}},                          // caret at the edge joins the range
        {{{7, 3}, {1, 4}}, {{7, 1}}},                          // backward range stays backward
        {{{5, 6}, {4, 5}, {6, 9}}, {{4, 9}}},                  // chain through the moved last slot
        {{{0, 3}, {3, 5}}, {{0, 5}}},                          // touching ranges
        {{{4, 4}, {4, 4}}, {{4, 4}}},                          // two carets at one place
        {{{0, 1}, {3, 4}, {6, 7}}, {{0, 1}, {3, 4}, {6, 7}}},  // disjoint: kept
        {{{8, 9}, {0, 2}, {2, 8}}, {{0, 9}}},                  // needs the restart from i = 0
        {{{1, 2}}, {{1, 2}}},
        {{}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(normalized(c.in), c.out);
}

// A row's first selection sits in its id's slot; a second moves both to a
// heap block of their own, and the row freed and given a caret again is back
// in the same slot. Rows never share a slot, the search field (id 0) never
// takes one.
TEST(Selections, FirstSelectionTakesTheRowsSlotAndMoreMoveToTheHeap) {
    reset_entry_list();
    add_entry("/a/", "one.txt");
    add_entry("/a/", "two.txt");
    FileEntry* one = &entry_list.items[0];
    FileEntry* two = &entry_list.items[1];
    entry_add_selection(one, Selection{1, 1});
    entry_add_selection(two, Selection{2, 2});
    ASSERT_EQ(one->selections.capacity, 1);
    ASSERT_EQ(two->selections.capacity, 1);
    const Selection* slot = one->selections.items;
    EXPECT_NE(slot, two->selections.items);

    entry_add_selection(one, Selection{3, 5});
    ASSERT_EQ(one->selections.count, 2);
    EXPECT_GE(one->selections.capacity, 2);
    EXPECT_NE(one->selections.items, slot);
    EXPECT_EQ(one->selections.items[0].caret, 1);
    EXPECT_EQ(one->selections.items[1].caret, 5);
    EXPECT_EQ(two->selections.items[0].caret, 2);  // the other row's slot is untouched

    selection_list_free(&one->selections);
    entry_add_selection(one, Selection{4, 4});
    EXPECT_EQ(one->selections.items, slot);
    EXPECT_EQ(one->selections.items[0].caret, 4);

    FileEntry field;
    memset(&field, 0, sizeof field);
    entry_add_selection(&field, Selection{0, 0});
    EXPECT_GE(field.selections.capacity, 2);
    entry_free(&field);
    reset_entry_list();
}

class DropTest : public ::testing::Test {
protected:
    void SetUp() override { reset_entry_list(); }
    void TearDown() override { reset_entry_list(); }
    TempDir dir;
};

TEST_F(DropTest, MakesEntriesThatShareTheirText) {
    write_file(dir.file("a.txt"), "A");
    write_file(dir.file("b.txt"), "B");
    drop_files({dir.file("a.txt"), dir.file("b.txt")});
    ASSERT_EQ(entry_list.count, 2);
    const FileEntry& e = entry_list.items[0];
    EXPECT_EQ(e.id, 1);
    EXPECT_EQ(entry_list.items[1].id, 2);
    EXPECT_EQ(e.flags, 0u);
    EXPECT_EQ(from_buf(entry_folder(e).path), dir.path);
    EXPECT_EQ(from_buf(e.original_name), "a.txt");
    EXPECT_EQ(from_buf(e.current_name), "a.txt");
    EXPECT_EQ(from_buf(e.new_name), "a.txt");
    // One copy of the name for the three, one of the folder for both rows.
    EXPECT_EQ(e.original_name.data, e.current_name.data);
    EXPECT_EQ(e.original_name.data, e.new_name.data);
    EXPECT_EQ(e.folder, entry_list.items[1].folder);
    for (const StrBuf* t : {&e.original_name, &e.current_name, &e.new_name}) EXPECT_EQ(t->cap, STRBUF_BORROWED);
    EXPECT_EQ(e.selections.count, 0);
}

TEST_F(DropTest, SkipsDuplicatesFoldersAndMissingFiles) {
    write_file(dir.file("b.txt"), "b");
    write_file(dir.file("B.txt"), "B");
    make_dir(dir.file("sub"));
    // The same file twice in one drop, then again in a second drop.
    drop_files({dir.file("b.txt"), dir.file("b.txt"), dir.file("sub"), dir.file("gone.txt")});
    drop_files({dir.file("b.txt"), dir.file("B.txt")});  // case matters: B.txt is new
    if (!file_names_differ_in_case(dir.path)) {
        // The second write went to b.txt: one file, one row.
        ASSERT_EQ(entry_list.count, 1);
        return;
    }
    ASSERT_EQ(entry_list.count, 2);
    EXPECT_EQ(from_buf(entry_list.items[0].current_name), "b.txt");
    EXPECT_EQ(from_buf(entry_list.items[1].current_name), "B.txt");
    EXPECT_EQ(entry_list.items[1].id, 2);
}

TEST_F(DropTest, DuplicateTestLooksAtCurrentNames) {
    write_file(dir.file("x.txt"), "x");
    drop_files({dir.file("x.txt")});
    // As if Apply had renamed x.txt to y.txt, then a new x.txt appeared.
    ASSERT_EQ(rename(dir.file("x.txt").c_str(), dir.file("y.txt").c_str()), 0);
    StrBuf* cur = &entry_list.items[0].current_name;
    strbuf_clear(cur);
    strbuf_append(cur, 5, "y.txt");
    write_file(dir.file("x.txt"), "new");
    drop_files({dir.file("x.txt")});
    EXPECT_EQ(entry_list.count, 2);
    // The renamed file dropped again under its new name is the first row.
    drop_files({dir.file("y.txt")});
    EXPECT_EQ(entry_list.count, 2);
}

// One file reached by several spellings of its path is one row, and the
// row's folder is written without "//" and "/./".
TEST_F(DropTest, OneFileUnderSeveralPathsIsOneRow) {
    write_file(dir.file("f.txt"), "f");
    ASSERT_TRUE(make_dir(dir.file("sub")));
    write_file(dir.file("sub/g.txt"), "g");
    std::string slash_dot = dir.path + "./f.txt";
    std::string doubled = dir.path + "/f.txt";
    std::vector<std::string> paths = {dir.file("f.txt"), slash_dot, doubled, dir.path + "sub/./g.txt",
                                      dir.path + "sub//g.txt"};
    if (make_symlink(dir.path + "sub", dir.file("link"))) {
        paths.push_back(dir.file("link/g.txt"));  // through a linked folder
    }
    drop_files(paths);
    ASSERT_EQ(entry_list.count, 2);
    EXPECT_EQ(from_buf(entry_folder(entry_list.items[0]).path), dir.path);
    EXPECT_EQ(from_buf(entry_folder(entry_list.items[1]).path), dir.path + "sub/");
    EXPECT_EQ(from_buf(entry_list.items[1].current_name), "g.txt");
    // A link to a file is a file of its own: it is the link a rename moves.
    if (make_symlink(dir.file("f.txt"), dir.file("to_f.txt"))) {
        drop_files({dir.file("to_f.txt")});
        EXPECT_EQ(entry_list.count, 3);
    }
}

// Different files of one folder, reached through a link to the folder or
// with "..", are rows of one folder: they take the spelling the folder has in
// the list already, so the duplicate check sees two of them wanting one name.
TEST_F(DropTest, OneFolderUnderSeveralSpellingsIsOneFolder) {
    ASSERT_TRUE(make_dir(dir.file("sub")));
    ASSERT_TRUE(make_dir(dir.file("other")));
    for (const char* name : {"sub/x.txt", "sub/y.txt", "sub/z.txt", "other/w.txt"}) write_file(dir.file(name), name);
    if (!make_symlink(dir.path + "sub", dir.file("link"))) GTEST_SKIP() << "no links here";
    drop_files({dir.file("link/x.txt"), dir.file("other/w.txt")});
    drop_files({dir.file("sub/y.txt"), dir.file("other/../sub/z.txt")});
    ASSERT_EQ(entry_list.count, 4);
    const std::string names[] = {"x.txt", "w.txt", "y.txt", "z.txt"};
    const std::string folders[] = {dir.path + "link/", dir.path + "other/", dir.path + "link/", dir.path + "link/"};
    for (i32 i = 0; i < 4; i++) {
        EXPECT_EQ(from_buf(entry_list.items[i].current_name), names[i]);
        EXPECT_EQ(from_buf(entry_folder(entry_list.items[i]).path), folders[i]) << names[i];
    }
    set_new_name(0, "same.txt");
    set_new_name(1, "same.txt");  // another folder: no clash
    set_new_name(3, "same.txt");
    check_duplicate_names();
    EXPECT_TRUE(entry_list.items[0].flags & ENTRY_DUPLICATE_NAME);
    EXPECT_FALSE(entry_list.items[1].flags & ENTRY_DUPLICATE_NAME);
    EXPECT_TRUE(entry_list.items[3].flags & ENTRY_DUPLICATE_NAME);
}

TEST_F(DropTest, PathWithoutSlashHasEmptyDirectory) {
    char old_cwd[4096];
    ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
    write_file("plain.txt", "p");
    drop_files({"plain.txt"});
    ASSERT_EQ(chdir(old_cwd), 0);
    ASSERT_EQ(entry_list.count, 1);
    EXPECT_EQ(entry_directory(entry_list.items[0]).len, 0);
    EXPECT_EQ(from_buf(entry_list.items[0].current_name), "plain.txt");
}

TEST_F(DropTest, RemovedRowsNeverGiveBackTheirIds) {
    for (const char* n : {"1", "2", "3", "4"}) write_file(dir.file(n), n);
    drop_files({dir.file("1"), dir.file("2"), dir.file("3")});
    entry_list_remove_rows(0, 2);
    ASSERT_EQ(entry_list.count, 1);
    EXPECT_EQ(from_buf(entry_list.items[0].current_name), "3");
    EXPECT_EQ(entry_list.items[0].id, 3);
    drop_files({dir.file("1"), dir.file("4")});
    ASSERT_EQ(entry_list.count, 3);
    EXPECT_EQ(entry_list.items[1].id, 4);
    EXPECT_EQ(entry_list.items[2].id, 5);
    entry_list_remove_rows(2, 10);  // run past the end stops at the end
    EXPECT_EQ(entry_list.count, 2);
}

TEST_F(DropTest, ListGrowsPast128Entries) {
    std::vector<std::string> paths;
    for (int i = 0; i < 130; i++) {
        paths.push_back(dir.file("f" + std::to_string(i)));
        write_file(paths.back(), "x");
    }
    drop_files(paths);
    ASSERT_EQ(entry_list.count, 130);
    EXPECT_EQ(entry_list.capacity, 256);
    EXPECT_EQ(from_buf(entry_list.items[129].current_name), "f129");
    EXPECT_EQ(entry_list.items[129].id, 130);
}

// Rows of one folder share their folder's text and each row its name's: a
// write into one row's folder or name must never show in another string.
// Under the sanitizers a write through a shared block, a block freed while
// borrowed or freed twice fails here too.
// A row names its folder by number: one entry per path and rules, kept for
// the whole run, so a number held by removed rows (the history keeps them)
// still names the same folder when they come back.
TEST(Folders, OneEntryPerPathAndRulesThatOutlivesTheRows) {
    reset_entry_list();
    add_entry("/a/", "x");
    add_entry("/b/", "y");
    add_entry("/a/", "z");
    ASSERT_EQ(entry_list.count, 3);
    const u32 a = entry_list.items[0].folder;
    EXPECT_EQ(entry_list.items[2].folder, a);  // the same folder again, after another
    EXPECT_NE(entry_list.items[1].folder, a);

    // A look at the disk gives one row the rules: the other row of the path keeps its own.
    set_row_case(&entry_list.items[0], 1, 0);
    EXPECT_NE(entry_list.items[0].folder, a);
    EXPECT_EQ(from_str(entry_directory(entry_list.items[0])), "/a/");
    EXPECT_EQ(entry_folder(entry_list.items[0]).case_sensitive, 1);
    EXPECT_EQ(entry_folder(entry_list.items[2]).case_sensitive, 0);

    FileEntry kept = entry_list.items[2];
    memset(&entry_list.items[2], 0, sizeof(FileEntry));  // moved out, as a removal step keeps it
    entry_list_remove_rows(0, 3);
    add_entry("/c/", "w");
    add_entry("/a/", "v");
    EXPECT_EQ(entry_list.items[1].folder, a);
    EXPECT_EQ(from_str(entry_directory(kept)), "/a/");
    entry_free(&kept);
    reset_entry_list();
}

class SharedText : public ::testing::Test {
protected:
    void SetUp() override {
        reset_entry_list();
        for (const char* n : {"one.txt", "two.txt", "three.txt"}) add_entry("/photos/trip/", n);
    }
    void TearDown() override { reset_entry_list(); }
    // Every string of every row, folder first.
    std::vector<std::string> texts() {
        std::vector<std::string> v;
        for (i32 i = 0; i < entry_list.count; i++) {
            const FileEntry& e = entry_list.items[i];
            v.push_back(from_str(entry_directory(e)));
            for (const StrBuf* t : {&e.original_name, &e.current_name, &e.new_name}) {
                v.push_back(from_buf(*t));
                EXPECT_TRUE(!t->data || t->data[t->len] == 0);  // null: freed
            }
        }
        return v;
    }
};

TEST_F(SharedText, WritingOneStringLeavesEveryOtherAlone) {
    struct Case {
        const char* what;
        void (*write)(FileEntry* e);
        i32 field;  // 0 folder, 1 original, 2 current, 3 new
        const char* after;
    };
    const Case cases[] = {
        {"append", [](FileEntry* e) { strbuf_append(&e->new_name, 2, "!!"); }, 3, "two.txt!!"},
        {"clear", [](FileEntry* e) { strbuf_clear(&e->current_name); }, 2, ""},
        {"another folder",
         [](FileEntry* e) {
             e->folder = (u32)folder_find(Str{7, "/other/"}, 0, 0, 0);
         },
         0, "/other/"},
        {"free", [](FileEntry* e) { strbuf_free(&e->original_name); }, 1, ""},
        {"typing at a caret",
         [](FileEntry* e) {
             Selection s = {3, 3};
             entry_add_selection(e, s);
             entry_replace_selections(e, 1, "_");
         },
         3, "two_.txt"},
        {"replacing a range by nothing",
         [](FileEntry* e) {
             Selection s = {0, 4};
             entry_add_selection(e, s);
             entry_replace_selections(e, 0, nullptr);
         },
         3, "txt"},
        {"a case button",
         [](FileEntry* e) {
             Selection s = {0, 3};
             entry_add_selection(e, s);
             transform_uppercase();
         },
         3, "TWO.txt"},
        {"written in place after unsharing",
         [](FileEntry* e) {
             ASSERT_TRUE(strbuf_unshare(&e->current_name));
             e->current_name.data[0] = 'T';
         },
         2, "Two.txt"},
    };
    for (const Case& c : cases) {
        SetUp();
        std::vector<std::string> want = texts();
        want[4 + c.field] = c.after;
        c.write(&entry_list.items[1]);
        EXPECT_EQ(texts(), want) << c.what;
        // The rows after it still share with the ones before it where they did.
        EXPECT_EQ(entry_list.items[0].folder, entry_list.items[2].folder) << c.what;
        entry_list_remove_rows(1, 1);
        want.erase(want.begin() + 4, want.begin() + 8);
        EXPECT_EQ(texts(), want) << c.what;
    }
}

// A row's text outlives whatever else lets go of the same block: rows removed
// and kept by the history, a history cleared, the rows of the block removed
// one by one while a later drop fills the next block.
TEST_F(SharedText, BlocksStayWhileAnyRowBorrows) {
    history_remove_rows(0, 2);  // kept by the step, not freed
    ASSERT_EQ(entry_list.count, 1);
    add_entry("/photos/trip/", "four.txt");
    EXPECT_EQ(history_undo(), HISTORY_CHANGED_LIST);
    EXPECT_EQ(texts(),
              (std::vector<std::string>{"/photos/trip/", "one.txt", "one.txt", "one.txt", "/photos/trip/", "two.txt",
                                        "two.txt", "two.txt", "/photos/trip/", "three.txt", "three.txt", "three.txt",
                                        "/photos/trip/", "four.txt", "four.txt", "four.txt"}));
    EXPECT_EQ(history_redo(), HISTORY_CHANGED_LIST);
    history_clear();  // frees the two removed rows
    EXPECT_EQ(texts(), (std::vector<std::string>{"/photos/trip/", "three.txt", "three.txt", "three.txt",
                                                 "/photos/trip/", "four.txt", "four.txt", "four.txt"}));
    // More text than one block holds, then all of it gone but the last row.
    const std::string long_name(200000, 'n');
    for (int k = 0; k < 12; k++) add_entry("/big/", long_name + std::to_string(k));
    entry_list_remove_rows(0, entry_list.count - 1);
    add_entry("/photos/trip/", "five.txt");
    ASSERT_EQ(entry_list.count, 2);
    EXPECT_EQ(from_buf(entry_list.items[0].new_name), long_name + "11");
    EXPECT_EQ(from_buf(entry_list.items[1].new_name), "five.txt");
    EXPECT_EQ(from_buf(entry_folder(entry_list.items[1]).path), "/photos/trip/");
}

// A step that goes back to the names the rows were added with keeps no copy
// of them; an undo writes them back from the shared text, which an edit, an
// undo and a redo leave as it was.
TEST_F(SharedText, UndoToTheOriginalNamesReadsTheSharedText) {
    const std::vector<std::string> added = texts();
    for (i32 i = 0; i < entry_list.count; i++) set_sels(i, {{0, 0}});
    ASSERT_TRUE(history_record_rows(HISTORY_TYPING, HISTORY_ROWS_SELECTED));
    const i64 first = history_bytes();
    for (i32 i = 0; i < entry_list.count; i++) entry_replace_selections(&entry_list.items[i], 1, "x");
    const std::vector<std::string> typed = texts();
    EXPECT_EQ(typed[7], "xtwo.txt");
    // The same step of names other than the originals holds their bytes too.
    history_break();
    ASSERT_TRUE(history_record_rows(HISTORY_TYPING, HISTORY_ROWS_SELECTED));
    EXPECT_EQ(history_bytes() - first, first + (i64)strlen("xone.txtxtwo.txtxthree.txt"));
    history_drop_if_unchanged();
    ASSERT_EQ(history_undo_count(), 1);
    EXPECT_EQ(history_undo(), HISTORY_CHANGED_ROWS);
    EXPECT_EQ(texts(), added);
    EXPECT_EQ(history_redo(), HISTORY_CHANGED_ROWS);
    EXPECT_EQ(texts(), typed);
    // A row whose new name is borrowed again gets the original shared back.
    strbuf_free(&entry_list.items[2].new_name);
    strbuf_share(&entry_list.items[2].new_name, entry_list.items[2].current_name);
    EXPECT_EQ(entry_list.items[2].new_name.data, entry_list.items[2].original_name.data);
    entry_list_remove_rows(0, 1);  // the step's row 0 is gone: undo leaves it out
    EXPECT_EQ(history_undo(), HISTORY_CHANGED_ROWS);
    EXPECT_EQ(texts(), std::vector<std::string>(added.begin() + 4, added.end()));
    EXPECT_EQ(entry_list.items[1].new_name.data, entry_list.items[1].original_name.data);
    history_clear();
}
