// Wildcards and the file manager's order of names (base/name_match.h), and
// the files a command-line argument stands for (os_expand_argument).
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "base/name_match.h"
#include "os/os.h"
#include "tests/test_support.h"

#ifdef _WIN32
#include <windows.h>
#endif

// Checks pattern matching and name sorting on strings in memory, then the expansion of arguments
// on real files in temporary folders. The expansion tests go through expanded(), which turns the
// returned path buffer into a vector and hands back the result code. That code is 1 when the
// argument was expanded, even to no files, and 0 when it stands for itself. Wildcard arguments
// differ by platform, so their expectations are split by _WIN32.
TEST(NameMatch, Wildcards) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.txt", "a.txt", true},
        {"*.txt", "A.TXT", true},  // Windows compares without case
        {"*.txt", "a.txtx", false},
        {"*.txt", ".txt", true},
        {"*", "anything at all", true},
        {"*", "", true},
        {"?.txt", "a.txt", true},
        {"?.txt", "ab.txt", false},
        {"?.txt", "\xC3\xA9.txt", true},          // one character of two bytes
        {"?.txt", "\xF0\x9F\x98\x80.txt", true},  // one of four
        {"??.txt", "\xC3\xA9.txt", false},
        {"a*b*c", "aXbYc", true},
        {"a*b*c", "aXbYcZ", false},
        {"a*b*c", "abbbc", true},
        {"*a*a*a*", "aaa", true},
        {"*a*a*a*", "aa", false},
        {"photo_*.jpg", "photo_001.jpg", true},
        {"photo_*.jpg", "photo.jpg", false},
        {"x", "x", true},
        {"x", "xx", false},
        {"caf\xC3\xA9*", "caf\xC3\xA9 au lait", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " / " + c.name);
        EXPECT_EQ(wildcard_match(Str{(i64)strlen(c.pattern), c.pattern}, Str{(i64)strlen(c.name), c.name}), c.match);
    }
    EXPECT_TRUE(has_wildcard(Str{5, "a*.tx"}));
    EXPECT_TRUE(has_wildcard(Str{3, "a?b"}));
    EXPECT_FALSE(has_wildcard(Str{5, "a.txt"}));
}

TEST(NameMatch, ExplorerOrder) {
    std::vector<std::string> names = {"file10.txt",    "File2.txt",  "file1.txt", "b",           "a10b",
                                      "a9b",           "file01.txt", "A",         "file001.txt", "x",
                                      "file1.txt.bak", "_under",     "2",         "10",          "\xC3\xA9"};
    // The Str entries point into the strings of names, so names must stay unchanged until the
    // sorted order is copied out.
    std::vector<Str> strs, scratch(names.size());
    for (const std::string& n : names) strs.push_back(Str{(i64)n.size(), n.data()});
    sort_names_natural(strs.data(), scratch.data(), (i32)strs.size());
    std::vector<std::string> sorted;
    for (Str s : strs) sorted.push_back(std::string(s.data, (size_t)s.len));
    // Digit runs compare by value, so 2 comes before 10 and a9b before a10b. Leading zeros decide
    // only between names that are otherwise equal: file1, file01 and file001 follow each other,
    // yet file001.txt still precedes file1.txt.bak.
    EXPECT_EQ(sorted,
              (std::vector<std::string>{"2", "10", "_under", "A", "a9b", "a10b", "b", "file1.txt", "file01.txt",
                                        "file001.txt", "file1.txt.bak", "File2.txt", "file10.txt", "x", "\xC3\xA9"}));
    // Names that differ only in case tie, so the comparison alone does not fix their order.
    EXPECT_EQ(natural_compare(Str{3, "abc"}, Str{3, "ABC"}), 0);
}

namespace {
// The paths lie back to back, each ended by a zero byte, with an empty string closing the list:
// "a", 0, "b", 0, 0 gives two entries. They are copied before os_free releases the buffer. The
// count must agree with the walk; a negative one counts as no paths.
std::vector<std::string> expanded(const std::string& argument, i32* result) {
    char* paths = nullptr;
    i32 count = -1;
    *result = os_expand_argument(Str{(i64)argument.size(), argument.data()}, &paths, &count);
    std::vector<std::string> v;
    for (const char* p = paths; p && *p; p += strlen(p) + 1) v.push_back(p);
    if (paths) os_free(paths);
    EXPECT_EQ((i32)v.size(), count < 0 ? 0 : count);
    return v;
}

// The file must already exist, as Windows sets an attribute on it. Elsewhere this does nothing, so
// the caller has to pick a name with a leading dot.
void hide(const std::string& path) {
#ifdef _WIN32
    std::wstring wide(path.begin(), path.end());  // ASCII test names
    SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_HIDDEN);
#else
    (void)path;  // the leading dot hides it
#endif
}
}  // namespace

// A folder stands for its own files, in Explorer's order; its subfolders and
// hidden files stay out.
TEST(ExpandArgument, FolderBringsItsFiles) {
    TempDir dir;
    for (const char* n : {"b10.txt", "b9.txt", "A.jpg", "c.txt"}) write_file(dir.file(n), n);
    make_dir(dir.file("sub"));
    // A file inside the subfolder would show up in the result if the expansion went down into it.
    write_file(dir.file("sub") + "/inner.txt", "x");
#ifdef _WIN32
    const std::string hidden = "hidden.txt";
#else
    const std::string hidden = ".hidden.txt";
#endif
    write_file(dir.file(hidden), "x");
    hide(dir.file(hidden));
    i32 result = 0;
    const std::string folder = dir.path.substr(0, dir.path.size() - 1);  // without its '/'
    for (const std::string& arg : {dir.path, folder}) {
        SCOPED_TRACE(arg);
        // Both spellings of the folder must give identical paths, with one separator before the
        // name. b9 comes before b10 although b10 was created first.
        EXPECT_EQ(expanded(arg, &result), (std::vector<std::string>{dir.file("A.jpg"), dir.file("b9.txt"),
                                                                    dir.file("b10.txt"), dir.file("c.txt")}));
        EXPECT_EQ(result, 1);
    }
    TempDir empty;
    EXPECT_TRUE(expanded(empty.path, &result).empty());
    EXPECT_EQ(result, 1);
    // A file is itself.
    EXPECT_TRUE(expanded(dir.file("c.txt"), &result).empty());
    EXPECT_EQ(result, 0);
}

// Wildcards: the program's own on Windows; elsewhere the shell's, and an
// argument that still holds one is a name like any other.
TEST(ExpandArgument, Wildcards) {
    TempDir dir;
    // b.TXT tests matching without case, a.txtx that the pattern must reach the end of the name,
    // and ab.txt that ? takes one character.
    for (const char* n : {"a.txt", "b.TXT", "ab.txt", "a.txtx", "c.jpg"}) write_file(dir.file(n), n);
    // The folder's name fits *.txt too, but it must not be listed among the files.
    make_dir(dir.file("d.txt"));
    i32 result = 0;
#ifdef _WIN32
    EXPECT_EQ(expanded(dir.path + "*.txt", &result),
              (std::vector<std::string>{dir.file("a.txt"), dir.file("ab.txt"), dir.file("b.TXT")}));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(expanded(dir.path + "?.txt", &result), (std::vector<std::string>{dir.file("a.txt"), dir.file("b.TXT")}));
    EXPECT_TRUE(expanded(dir.path + "*.png", &result).empty());
    EXPECT_EQ(result, 1);  // expanded to nothing: one skipped path
    // The wildcard is in the folder part here. The argument still counts as expanded, and the one
    // subfolder, d.txt, holds no a.txt.
    EXPECT_TRUE(expanded(dir.path + "*/a.txt", &result).empty());
    EXPECT_EQ(result, 1);
#else
    // Matching files exist, yet the argument is left unexpanded and comes back with 0, as a plain
    // file name does.
    EXPECT_TRUE(expanded(dir.path + "*.txt", &result).empty());
    EXPECT_EQ(result, 0);
#endif
}
