// Apply against files that changed behind the program's back, odd names and
// long paths. Every case compares the whole folder tree (names, kinds and
// contents) afterwards: nothing may be overwritten, cut or lost.
//
// Each case runs twice: with the normal no-replace rename, and with the
// link-and-unlink fallback used on POSIX file systems that refuse that rename
// (not on Windows, whose move has no such fallback).
#include <gtest/gtest.h>

#include <stdio.h>

#include <filesystem>
#include <map>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include "rename/apply.h"
#include "rename/sort.h"
#include "rename/validate.h"
#include "tests/test_support.h"

namespace {

using Names = std::vector<std::string>;
using Tree = std::map<std::string, std::string>;

// Everything below a folder: relative path -> contents of a file, "<folder>",
// "<fifo>" or "-> target" of a symbolic link.
void scan(const std::string& root, const std::string& rel, Tree* out) {
    for (const std::string& n : list_dir(root + rel)) {
        std::string path = root + rel + n;
        std::error_code ec;
        std::filesystem::file_status st = std::filesystem::symlink_status(std::filesystem::u8path(path), ec);
        ASSERT_TRUE(std::filesystem::exists(st)) << path;
        if (std::filesystem::is_directory(st)) {
            (*out)[rel + n] = "<folder>";
            scan(root, rel + n + "/", out);
        } else if (std::filesystem::is_symlink(st)) {
            (*out)[rel + n] = "-> " + std::filesystem::read_symlink(std::filesystem::u8path(path), ec).u8string();
        } else if (std::filesystem::is_fifo(st)) {
            (*out)[rel + n] = "<fifo>";
        } else {
            (*out)[rel + n] = read_file(path);
        }
    }
}

Tree tree(const std::string& dir) {
    Tree t;
    scan(dir, "", &t);
    return t;
}

std::string temp_name(i32 index) { return "__TWK__TEMP__" + std::to_string(index); }

// The parameter: whether the moves use the link-and-unlink fallback.
class FaultMatrix : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        reset_entry_list();
        sort_mode = SORT_ADDED;
        ASSERT_TRUE(set_move_fallback(GetParam()));
    }
    void TearDown() override {
        set_move_fallback(false);
        reset_entry_list();
    }

    // Creates each file with its name and "!" as contents, and drops them.
    void files(const std::string& dir, const Names& names) {
        for (const std::string& n : names) {
            write_file(dir + n, n + "!");
            drop_files({dir + n});
        }
    }
    void rename_to(const Names& names) {
        for (size_t i = 0; i < names.size(); i++) set_new_name((i32)i, names[i]);
    }
    // Each row's failure code after the last Apply, 0 for none.
    std::vector<int> failures() const {
        std::vector<int> v;
        for (i32 i = 0; i < entry_list.count; i++) {
            const FileEntry& e = entry_list.items[i];
            v.push_back(e.flags & ENTRY_MOVE_FAILED ? entry_failure(e) : 0);
        }
        return v;
    }
    Names current_names() const {
        Names v;
        for (i32 i = 0; i < entry_list.count; i++) v.push_back(from_buf(entry_list.items[i].current_name));
        return v;
    }

    TempDir a, b;
};

TEST_P(FaultMatrix, ListedFileReplacedByAFolder) {
    files(a.path, {"x", "y"});
    rename_to({"x2", "y2"});
    remove_tree(a.file("x"));
    ASSERT_TRUE(make_dir(a.file("x")));
    write_file(a.file("x/inner"), "inside");
    apply_changes();
    // The folder is not the row's file: it is never moved in the row's name,
    // and the row says why.
    EXPECT_EQ(tree(a.path), (Tree{{"x", "<folder>"}, {"x/inner", "inside"}, {"y2", "y!"}}));
    EXPECT_EQ(current_names(), (Names{"x", "y2"}));
    EXPECT_EQ(failures(), (std::vector<int>{APPLY_FILE_CHANGED, 0}));
}

TEST_P(FaultMatrix, ListedFileReplacedByASymbolicLinkAndANewNameThatIsADanglingLink) {
    write_file(b.file("secret"), "secret!");
    files(a.path, {"x", "y"});
    rename_to({"x2", "dangling"});
    // x is rescued elsewhere (a deleted file's inode number could be given to
    // the link, which would then pass for x), and a link takes its name.
    ASSERT_EQ(rename(a.file("x").c_str(), b.file("x").c_str()), 0);
    if (!make_symlink(b.file("secret"), a.file("x"))) GTEST_SKIP() << "no symbolic links here";
    ASSERT_TRUE(make_symlink("nowhere", a.file("dangling")));
    // A link at a new name holds that name, even one that leads nowhere: the
    // row is red and Apply renames nothing.
    apply_changes();
    EXPECT_EQ(entry_list.items[1].flags & ENTRY_FILE_EXISTS, (u32)ENTRY_FILE_EXISTS);
    EXPECT_EQ(current_names(), (Names{"x", "y"}));
    set_new_name(1, "y2");
    apply_changes();
    // The link that took x's place is not x's file: neither it nor what it
    // points at moves.
    EXPECT_EQ(tree(a.path), (Tree{{"x", "-> " + b.file("secret")}, {"dangling", "-> nowhere"}, {"y2", "y!"}}));
    EXPECT_EQ(tree(b.path), (Tree{{"secret", "secret!"}, {"x", "x!"}}));
    EXPECT_EQ(current_names(), (Names{"x", "y2"}));
    EXPECT_EQ(failures(), (std::vector<int>{APPLY_FILE_CHANGED, 0}));
}

TEST_P(FaultMatrix, ListedFileReplacedByAFifoAndANewNameThatIsAFifo) {
    files(a.path, {"x", "y", "z"});
    rename_to({"x2", "y2", "pipe"});
    remove_tree(a.file("x"));
    if (!make_fifo(a.file("x"))) GTEST_SKIP() << "no FIFOs here";
    ASSERT_TRUE(make_fifo(a.file("pipe")));
    apply_changes();  // must not block on either FIFO; the FIFO at "pipe" makes z red
    EXPECT_EQ(entry_list.items[2].flags & ENTRY_FILE_EXISTS, (u32)ENTRY_FILE_EXISTS);
    EXPECT_EQ(current_names(), (Names{"x", "y", "z"}));
    set_new_name(2, "z");
    apply_changes();
    EXPECT_EQ(tree(a.path), (Tree{{"x", "<fifo>"}, {"y2", "y!"}, {"pipe", "<fifo>"}, {"z", "z!"}}));
    EXPECT_EQ(current_names(), (Names{"x", "y2", "z"}));
    EXPECT_EQ(failures(), (std::vector<int>{APPLY_FILE_CHANGED, 0, 0}));
}

TEST_P(FaultMatrix, NamesThatAreNotUtf8OrHoldControlCharactersAreRenamedByteExactly) {
    if (!file_names_are_any_bytes()) GTEST_SKIP() << "file names here cannot hold these bytes";
    const Names old_names = {"\xff\xfe.bin", "\xed\xa0\x80 lone surrogate", "ctl\x01\x1b\x7f", "\r", "plain", "\xc3"};
    const Names new_names = {"\xc3\x28.bin", "\xf8\x88\x80\x80\x80 five", "tab\tand\nnewline", "cr\rback", "\x80",
                             "\xc3\xa9"};
    files(a.path, old_names);
    ASSERT_EQ(entry_list.count, (i32)old_names.size());
    rename_to(new_names);
    apply_changes();
    EXPECT_EQ(current_names(), new_names);
    Tree expect;
    for (size_t i = 0; i < old_names.size(); i++) expect[new_names[i]] = old_names[i] + "!";
    EXPECT_EQ(tree(a.path), expect);

    restore_original_names();
    apply_changes();
    EXPECT_EQ(current_names(), old_names);
    expect.clear();
    for (const std::string& n : old_names) expect[n] = n + "!";
    EXPECT_EQ(tree(a.path), expect);
}

#ifndef _WIN32
// POSIX only: the file past the buffers is made relative to its folder (openat),
// as no path that long reaches the system.
TEST_P(FaultMatrix, LongNamesAndPathsAtTheBufferLimit) {
    // Row 0: a 255-byte name to another 255-byte name. Row 1: to 256 bytes, which
    // the file system refuses, so the file goes back to its own name.
    const std::string long_a(255, 'a'), long_b(255, 'b'), too_long(256, 'c');
    files(a.path, {long_a, "short"});
    rename_to({long_b, too_long});

    // Row 2: the temporary name just fits (4081 + 14 = 4095 bytes).
    std::string fits_dir = make_deep_dir(b.path, OS_PATH_CAPACITY - 1 - 14);
    ASSERT_FALSE(fits_dir.empty());
    write_file(fits_dir + "f", "fits");
    drop_files({fits_dir + "f"});
    ASSERT_EQ(entry_list.count, 3);
    set_new_name(2, std::string(14, 'g'));
    // Row 3: old and new name fit, the temporary name would not (4090 + 14):
    // a plain rename needs none.
    ASSERT_TRUE(make_dir(b.file("t")));
    std::string tight_dir = make_deep_dir(b.file("t/"), OS_PATH_CAPACITY - 1 - 5);
    ASSERT_FALSE(tight_dir.empty());
    write_file(tight_dir + "f", "tight");
    drop_files({tight_dir + "f"});
    set_new_name(3, "g");
    ASSERT_EQ(entry_list.count, 4);

    // A file whose own path is longer than the buffers: a drop never takes it.
    int dfd = open(tight_dir.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(dfd, 0);
    int fd = openat(dfd, "longer-than-the-buffer", O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "far", 3), 3);
    close(fd);
    close(dfd);
    drop_files({tight_dir + "longer-than-the-buffer"});
    ASSERT_EQ(entry_list.count, 4);

    apply_changes();
    EXPECT_EQ(current_names(), (Names{long_b, "short", std::string(14, 'g'), "g"}));
    EXPECT_EQ(failures(), (std::vector<int>{0, OS_MOVE_BAD_NAME, 0, 0}));
    EXPECT_EQ(tree(a.path), (Tree{{long_b, long_a + "!"}, {"short", "short!"}}));
    EXPECT_EQ(list_dir(fits_dir), (Names{std::string(14, 'g')}));
    EXPECT_EQ(read_file(fits_dir + std::string(14, 'g')), "fits");
    EXPECT_EQ(list_dir(tight_dir), (Names{"g", "longer-than-the-buffer"}));
    EXPECT_EQ(read_file(tight_dir + "g"), "tight");

    // A swap in that folder: the two files trade names, which needs no other
    // name. Where the file system cannot trade, a temporary name is needed,
    // which does not fit: the rows stay as they are and say why.
    write_file(tight_dir + "h", "h!");
    drop_files({tight_dir + "h"});
    ASSERT_EQ(entry_list.count, 5);
    set_new_name(3, "h");
    set_new_name(4, "g");
    apply_changes();
    EXPECT_EQ(list_dir(tight_dir), (Names{"g", "h", "longer-than-the-buffer"}));
    if (GetParam()) {
        EXPECT_EQ(read_file(tight_dir + "g"), "tight");
        EXPECT_EQ(failures()[3], APPLY_PATH_TOO_LONG);
        EXPECT_EQ(failures()[4], APPLY_PATH_TOO_LONG);
    } else {
        EXPECT_EQ(read_file(tight_dir + "g"), "h!");
        EXPECT_EQ(read_file(tight_dir + "h"), "tight");
        EXPECT_EQ(failures()[3], 0);
        EXPECT_EQ(failures()[4], 0);
    }
}
#endif

TEST_P(FaultMatrix, FolderRenamedAwayBetweenDropAndApply) {
    std::string folder = a.file("folder/");
    ASSERT_TRUE(make_dir(folder));
    files(folder, {"p", "q"});
    files(b.path, {"r"});
    rename_to({"p2", "q2", "r2"});
    ASSERT_EQ(rename(a.file("folder").c_str(), a.file("moved").c_str()), 0);
    apply_changes();
    EXPECT_EQ(current_names(), (Names{"p", "q", "r2"}));
    EXPECT_EQ(tree(a.path), (Tree{{"moved", "<folder>"}, {"moved/p", "p!"}, {"moved/q", "q!"}}));
    EXPECT_EQ(tree(b.path), (Tree{{"r2", "r!"}}));

    // Back in place, the rows that were skipped are renamed by the next Apply.
    ASSERT_EQ(rename(a.file("moved").c_str(), a.file("folder").c_str()), 0);
    apply_changes();
    EXPECT_EQ(current_names(), (Names{"p2", "q2", "r2"}));
    EXPECT_EQ(tree(a.path), (Tree{{"folder", "<folder>"}, {"folder/p2", "p!"}, {"folder/q2", "q!"}}));
    EXPECT_EQ(tree(b.path), (Tree{{"r2", "r!"}}));
}

TEST_P(FaultMatrix, ManyFoldersInOneApply) {
    // 40 folders, each with a three-way cycle and an unchanged file: 160 rows,
    // more than the list's first block holds.
    const int folders = 40;
    Names wanted;
    for (int f = 0; f < folders; f++) {
        std::string dir = a.file("f" + std::to_string(f) + "/");
        ASSERT_TRUE(make_dir(dir));
        files(dir, {"n0", "n1", "n2", "same"});
        for (const char* n : {"n1", "n2", "n0", "same"}) wanted.push_back(n);
    }
    rename_to(wanted);
    apply_changes();
    EXPECT_EQ(current_names(), wanted);
    Tree expect;
    for (int f = 0; f < folders; f++) {
        std::string d = "f" + std::to_string(f);
        expect[d] = "<folder>";
        expect[d + "/n1"] = "n0!";
        expect[d + "/n2"] = "n1!";
        expect[d + "/n0"] = "n2!";
        expect[d + "/same"] = "same!";
    }
    EXPECT_EQ(tree(a.path), expect);
}

TEST_P(FaultMatrix, ListedFilesNamedLikeTemporaryNames) {
    // Rows 0 and 3 hold files named like temporary names and move straight to
    // their new names; rows 1 and 2 swap, which needs a temporary name: row
    // 1's first choice is row 0's old name, free by then.
    files(a.path, {temp_name(1), "b", "c", temp_name(2)});
    rename_to({"one", "c", "b", "four"});
    apply_changes();
    EXPECT_EQ(current_names(), (Names{"one", "c", "b", "four"}));
    EXPECT_EQ(tree(a.path),
              (Tree{{"one", temp_name(1) + "!"}, {"c", "b!"}, {"b", "c!"}, {"four", temp_name(2) + "!"}}));
    EXPECT_EQ(failures(), (std::vector<int>{0, 0, 0, 0}));
    apply_changes();
    EXPECT_EQ(current_names(), (Names{"one", "c", "b", "four"}));
    EXPECT_EQ(tree(a.path),
              (Tree{{"one", temp_name(1) + "!"}, {"c", "b!"}, {"b", "c!"}, {"four", temp_name(2) + "!"}}));
}

TEST_P(FaultMatrix, SecondApplyRightAfterTheFirstChangesNothing) {
    files(a.path, {"a", "b", "c"});
    rename_to({"b", "c", "d"});
    apply_changes();
    const Tree after_first = {{"b", "a!"}, {"c", "b!"}, {"d", "c!"}};
    EXPECT_EQ(tree(a.path), after_first);
    apply_changes();
    EXPECT_EQ(any_duplicate_name + any_file_exists, 0);
    EXPECT_EQ(current_names(), (Names{"b", "c", "d"}));
    EXPECT_EQ(tree(a.path), after_first);
}

TEST_P(FaultMatrix, RestoreThenApplyAfterSeveralAppliesAndResorts) {
    files(a.path, {"1", "2", "3"});
    files(b.path, {"4"});
    // Each round is applied, then the rows are re-sorted by new name, so the
    // rows' indexes (and their temporary names) differ from round to round.
    const std::vector<std::map<std::string, std::string>> rounds = {
        {{"1", "A"}, {"2", "B"}, {"3", "C"}, {"4", "D"}},
        {{"1", "B"}, {"2", "A"}, {"3", "x"}, {"4", "y"}},
        {{"1", "z"}, {"2", "B"}, {"3", "A"}, {"4", "w"}},
    };
    for (const auto& round : rounds) {
        for (i32 i = 0; i < entry_list.count; i++)
            set_new_name(i, round.at(from_buf(entry_list.items[i].original_name)));
        apply_changes();
        for (i32 i = 0; i < entry_list.count; i++) {
            const FileEntry& e = entry_list.items[i];
            std::string dropped = from_buf(e.original_name);
            EXPECT_EQ(from_buf(e.current_name), round.at(dropped));
            EXPECT_EQ(read_file(from_buf(entry_folder(e).path) + from_buf(e.current_name)), dropped + "!");
        }
        sort_mode = SORT_NEW_NAME;
        sort_entries();
    }
    restore_original_names();
    apply_changes();
    EXPECT_EQ(tree(a.path), (Tree{{"1", "1!"}, {"2", "2!"}, {"3", "3!"}}));
    EXPECT_EQ(tree(b.path), (Tree{{"4", "4!"}}));
}

INSTANTIATE_TEST_SUITE_P(MoveKinds, FaultMatrix, ::testing::ValuesIn(move_fallback_choices()),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "LinkFallback" : "NoReplaceRename";
                         });

}  // namespace
