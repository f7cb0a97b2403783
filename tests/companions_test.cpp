// Companion files: the rule as a table, finding them with one look at the
// folder, their new names, and the check that keeps a taken name from them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rename/companions.h"
#include "rename/entries.h"
#include "tests/test_support.h"

namespace {

TEST(Companions, TheRule) {
    struct Case {
        const char* row;
        const char* file;
        i64 prefix;  // -1: no companion
    };
    const Case cases[] = {
        {"IMG_0001.JPG", "IMG_0001.xmp", 8},       // the stem, a dot, more
        {"IMG_0001.JPG", "IMG_0001.JPG.xmp", 12},  // the whole name, a dot, more
        {"IMG_0001.JPG", "IMG_0001.CR2", 8},
        {"movie.mkv", "movie.srt", 5},
        {"movie.mkv", "movie.en.srt", 5},
        {"IMG_0001.JPG", "IMG_0001.JPG", -1},   // the row itself
        {"IMG_0001.JPG", "IMG_00010.jpg", -1},  // the stem must end at a dot
        {"IMG_0001.JPG", "IMG_0001.", -1},      // a dot and nothing after it
        {"IMG_0001.JPG", "IMG_0001", -1},
        {"IMG_0001.JPG", "img_0001.xmp", -1},  // letter case counts
        {"README", "README.md", -1},           // a row without an extension has none
        {".bashrc", ".bashrc.bak", -1},        // nor has a hidden file's name
        {"a.tar.gz", "a.tar.sig", 5},          // the stem ends at the last dot
        {"a.tar.gz", "a.tar.gz.sig", 8},
        {"a.tar.gz", "a.sig", -1},
        {".config.json", ".config.bak", 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(companion_prefix(to_str(c.row), to_str(c.file)), c.prefix) << c.row << " / " << c.file;
}

TEST(Companions, TheNewNameFollowsTheRowsNewNameOrStem) {
    struct Case {
        const char* row;
        const char* renamed;
        const char* file;
        const char* becomes;
    };
    const Case cases[] = {
        {"IMG_0001.JPG", "Holiday 01.jpg", "IMG_0001.xmp", "Holiday 01.xmp"},
        {"IMG_0001.JPG", "Holiday 01.jpg", "IMG_0001.JPG.xmp", "Holiday 01.jpg.xmp"},
        {"IMG_0001.JPG", "Holiday 01.jpg", "IMG_0001.CR2", "Holiday 01.CR2"},
        {"movie.mkv", "Film (1999).mkv", "movie.en.srt", "Film (1999).en.srt"},
        {"movie.mkv", "film", "movie.srt", "film.srt"},  // a new name without an extension is all stem
        {"IMG_0001.JPG", "IMG_0001.JPG", "IMG_0001.xmp", "IMG_0001.xmp"},
    };
    for (const Case& c : cases) {
        FileEntry row = {};
        row.current_name = strbuf_from_bytes((i64)strlen(c.row), c.row);
        row.new_name = strbuf_from_bytes((i64)strlen(c.renamed), c.renamed);
        Companion companion = {strbuf_from_bytes((i64)strlen(c.file), c.file), OsFileId{0, 0, 0, 0}};
        StrBuf out = strbuf_from_bytes(0, nullptr);
        companion_new_name(&row, &companion, &out);
        EXPECT_EQ(from_buf(out), c.becomes) << c.file;
        char buf[64];
        const i32 n = companion_new_name_into(&row, &companion, buf, (i32)sizeof buf);
        EXPECT_EQ(std::string(buf, (size_t)n), c.becomes);
        EXPECT_EQ(companion_new_name_into(&row, &companion, buf, 3), -1) << "never cut to fit";
        strbuf_free(&out);
        strbuf_free(&companion.name);
        entry_free(&row);
    }
}

std::vector<std::string> companions_of(i32 row) {
    std::vector<std::string> out;
    const FileEntry& e = entry_list.items[row];
    for (i32 i = 0; i < entry_companion_count(e); i++) out.push_back(from_buf(e.companions->items[i].name));
    return out;
}

struct CompanionFolder : ::testing::Test {
    TempDir dir;
    void SetUp() override {
        reset_entry_list();
        companions_enabled = 1;
    }
    void TearDown() override {
        reset_entry_list();
        companions_enabled = 1;  // the program's default, for the tests after this one
    }
    void files(const std::vector<std::string>& names) {
        for (const std::string& n : names) write_file(dir.file(n), n);
    }
    void drop(const std::vector<std::string>& names) {
        std::vector<std::string> paths;
        for (const std::string& n : names) paths.push_back(dir.file(n));
        add_dropped_paths(drop_list(paths).data(), 0);
    }
};

TEST_F(CompanionFolder, EachFileFollowsTheRowItExtendsFurthest) {
    files({"IMG_0001.JPG", "IMG_0001.CR2", "IMG_0001.xmp", "IMG_0001.JPG.xmp", "IMG_0002.JPG", "IMG_00010.JPG",
           "movie.mkv", "movie.en.mkv", "movie.srt", "movie.en.srt", "notes.txt"});
    drop({"IMG_0001.JPG", "IMG_0002.JPG", "movie.mkv"});
    drop({"movie.en.mkv"});  // on its own: a row, though it would follow movie.mkv
    ASSERT_EQ(entry_list.count, 4);
    EXPECT_EQ(companions_of(0), (std::vector<std::string>{"IMG_0001.CR2", "IMG_0001.JPG.xmp", "IMG_0001.xmp"}));
    EXPECT_EQ(companions_of(1), (std::vector<std::string>{}));
    EXPECT_EQ(companions_of(2), (std::vector<std::string>{"movie.srt"}));
    EXPECT_EQ(companions_of(3), (std::vector<std::string>{"movie.en.srt"})) << "the longer stem wins";
    EXPECT_TRUE(os_file_id_known(entry_list.items[0].companions->items[0].file));

    // A companion dropped on its own is an ordinary row, and leaves its row.
    drop({"IMG_0001.CR2"});
    ASSERT_EQ(entry_list.count, 5);
    EXPECT_EQ(companions_of(0), (std::vector<std::string>{"IMG_0001.JPG.xmp", "IMG_0001.xmp"}));
    EXPECT_EQ(companions_of(4), (std::vector<std::string>{})) << "IMG_0001.xmp follows the row added first";

    clear_companions();
    EXPECT_EQ(companions_of(0), (std::vector<std::string>{}));
    companions_enabled = 0;
    drop({"IMG_0002.JPG"});
    find_companions(0);
    EXPECT_EQ(companions_of(0), (std::vector<std::string>{})) << "off: none are found";
}

// A folder's files that are companions of others it brings come as
// companions, not rows, and so do files dropped together with their row; of
// two that would follow each other, the first by name leads. Named on their
// own, they are rows.
TEST_F(CompanionFolder, AFolderBringsItsCompanionsUnderTheirRows) {
    files({"IMG_0001.CR2", "IMG_0001.JPG", "IMG_0001.JPG.xmp", "movie.en.srt", "movie.mkv", "notes.txt"});
    const std::string list = drop_list({dir.path});
    add_dropped_paths(list.data(), 0);
    std::vector<std::string> rows;
    for (i32 i = 0; i < entry_list.count; i++) rows.push_back(from_buf(entry_list.items[i].current_name));
    EXPECT_EQ(rows, (std::vector<std::string>{"IMG_0001.CR2", "movie.mkv", "notes.txt"}));
    EXPECT_EQ(companions_of(0), (std::vector<std::string>{"IMG_0001.JPG", "IMG_0001.JPG.xmp"}));
    EXPECT_EQ(companions_of(1), (std::vector<std::string>{"movie.en.srt"}));
    // Every file of the folder dropped at once (a file manager's "select
    // all"): the same rows, the same companions.
    reset_entry_list();
    drop({"notes.txt", "IMG_0001.JPG.xmp", "movie.mkv", "IMG_0001.JPG", "movie.en.srt", "IMG_0001.CR2"});
    rows.clear();
    for (i32 i = 0; i < entry_list.count; i++) rows.push_back(from_buf(entry_list.items[i].current_name));
    EXPECT_EQ(rows, (std::vector<std::string>{"notes.txt", "movie.mkv", "IMG_0001.CR2"})) << "in the drop's order";
    EXPECT_EQ(companions_of(2), (std::vector<std::string>{"IMG_0001.JPG", "IMG_0001.JPG.xmp"}));
    EXPECT_EQ(companions_of(1), (std::vector<std::string>{"movie.en.srt"}));
    // Off, a folder brings every file as a row.
    reset_entry_list();
    companions_enabled = 0;
    add_dropped_paths(list.data(), 0);
    EXPECT_EQ(entry_list.count, 6);
}

// A companion's new name that is taken turns its row red: by a file that
// stays, by another row's new name, by another companion's new name. A name
// this Apply frees is not taken.
TEST_F(CompanionFolder, ATakenNewNameTurnsItsRowRed) {
    files({"a.jpg", "a.xmp", "b.jpg", "b.xmp", "c.jpg", "taken.xmp", "free.jpg", "free.xmp"});
    drop({"a.jpg", "b.jpg", "c.jpg", "free.jpg"});
    auto red = [](i32 row) { return (entry_list.items[row].flags & ENTRY_COMPANION_CLASH) != 0; };
    auto rename = [](i32 row, const char* name) {
        strbuf_clear(&entry_list.items[row].new_name);
        strbuf_append(&entry_list.items[row].new_name, (i64)strlen(name), name);
    };
    struct Step {
        const char* why;
        const char* a;
        const char* b;
        const char* c;
        const char* f;
        bool a_red, b_red;
    };
    const Step steps[] = {
        {"a file that stays holds the name", "taken.jpg", "b.jpg", "c.jpg", "free.jpg", true, false},
        {"two companions would take one name", "x.jpg", "x.png", "c.jpg", "free.jpg", true, true},
        {"another row's new name", "y.jpg", "b.jpg", "y.xmp", "free.jpg", true, false},
        {"a name Apply frees", "free.jpg", "b.jpg", "c.jpg", "other.jpg", false, false},
        {"no clash", "z.jpg", "w.jpg", "c.jpg", "free.jpg", false, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.why);
        rename(0, s.a);
        rename(1, s.b);
        rename(2, s.c);
        rename(3, s.f);
        check_companion_names();
        EXPECT_EQ(red(0), s.a_red);
        EXPECT_EQ(red(1), s.b_red);
        EXPECT_EQ(any_companion_clash != 0, s.a_red || s.b_red);
    }
}

}  // namespace
