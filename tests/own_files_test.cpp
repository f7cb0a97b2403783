// The program's own files on either platform's services: the one-step
// replacing writer, the bounded reader, and the folders they live in.
#include <gtest/gtest.h>

#include <string.h>
#include <time.h>

#include <string>

#include "os/os.h"
#include "tests/test_support.h"

static std::string folder(u8 kind, u8 create) {
    char buf[OS_PATH_CAPACITY];
    i32 n = os_get_program_folder(kind, create, buf, sizeof buf);
    return n < 0 ? std::string("<none>") : std::string(buf, (size_t)n);
}

TEST(ReplaceOwnFile, CreatesAndReplacesWholeLeavingNoTemporaryFile) {
    TempDir dir;
    const std::string path = dir.file("own.state");
    // The order matters: "short" after a longer text would show a leftover tail. The three-byte
    // value needs its explicit length, because a plain literal starting with a zero byte would
    // become an empty string. The last step replaces content with nothing and still expects the
    // file to exist.
    struct Step {
        std::string bytes;
    } steps[] = {{"first version, long"}, {"short"}, {std::string("\0\1\2", 3)}, {""}};
    for (const Step& step : steps) {
        ASSERT_EQ(os_replace_own_file(to_str(path), (i32)step.bytes.size(), step.bytes.data()), 0);
        // The whole file is the new bytes: nothing of a longer old one stays.
        EXPECT_EQ(read_file(path), step.bytes);
        // Checked after every step, so a temporary file that a later replacement would reuse or
        // remove is still noticed.
        EXPECT_EQ(list_dir(dir.path), (std::vector<std::string>{"own.state"}));
    }
}

TEST(ReplaceOwnFile, LeavesWhatIsNotAPlainFileAlone) {
    TempDir dir;
    write_file(dir.file("target"), "the user's file");
    struct Case {
        const char* name;
        // A plain function pointer takes only lambdas without captures, which is why the folder is
        // handed in as an argument.
        bool (*make)(const TempDir&, const std::string&);
    } cases[] = {
        {"folder", [](const TempDir&, const std::string& p) { return make_dir(p); }},
        {"link", [](const TempDir& d, const std::string& p) { return make_symlink(d.file("target"), p); }},
        {"fifo", [](const TempDir&, const std::string& p) { return make_fifo(p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The "at-" prefix lets the listing at the end tell the things made here from a stray
        // temporary file.
        std::string path = dir.file(std::string("at-") + c.name);
        if (!c.make(dir, path)) continue;  // the platform has no such thing
        EXPECT_EQ(os_replace_own_file(to_str(path), 3, "new"), 1);
        EXPECT_TRUE(path_exists(path));
    }
    // Nothing went through the link, and no temporary file is left behind.
    EXPECT_EQ(read_file(dir.file("target")), "the user's file");
    for (const std::string& name : list_dir(dir.path))
        EXPECT_TRUE(name == "target" || name.rfind("at-", 0) == 0) << name;
}

TEST(ReplaceOwnFile, FailsInAMissingFolderAndForPathsThatDoNotFit) {
    TempDir dir;
    EXPECT_EQ(os_replace_own_file(to_str(dir.file("no/such/folder/f")), 1, "x"), 1);
    // Exactly OS_PATH_CAPACITY bytes in all: a 20-byte folder path is followed by capacity minus
    // 20 x's.
    std::string too_long = dir.path + std::string(OS_PATH_CAPACITY - dir.path.size(), 'x');
    EXPECT_EQ(os_replace_own_file(to_str(too_long), 1, "x"), 1);
    EXPECT_TRUE(list_dir(dir.path).empty());
}

TEST(ReadFileHead, ReadsAtMostTheLimitAndNothingButFiles) {
    TempDir dir;
    write_file(dir.file("f"), "0123456789");
    // Limits below, at and above the file's 10 bytes, and zero. A limit of 0 still has to give a
    // non-null pointer with size 0, unlike os_read_file_start, which gives null for it.
    struct Case {
        u32 limit;
        std::string expected;
    } cases[] = {{4, "0123"}, {10, "0123456789"}, {100, "0123456789"}, {0, ""}};
    for (const Case& c : cases) {
        OsFileData data = os_read_file_head(to_str(dir.file("f")), c.limit);
        ASSERT_NE(data.data, nullptr) << c.limit;
        EXPECT_EQ(std::string((const char*)data.data, (size_t)data.size), c.expected);
        // The byte just past the counted ones is a zero, so the block holds at least size + 1
        // bytes.
        EXPECT_EQ(data.data[data.size], 0);
        os_free_file_data(&data);
    }
    make_dir(dir.file("sub"));
    const std::string refused[] = {dir.file("sub"), dir.file("missing")};
    for (const std::string& p : refused) EXPECT_EQ(os_read_file_head(to_str(p), 26).data, nullptr) << p;
    // A FIFO with no writer would block an open for reading; it is never opened.
    if (make_fifo(dir.file("fifo"))) {
        EXPECT_EQ(os_read_file_head(to_str(dir.file("fifo")), 26).data, nullptr);
    }
}

TEST(ReadFileHead, AHugeFileCostsOnlyTheLimit) {
    TempDir dir;
    if (!make_sparse_file(dir.file("huge"), "HEAD", 5000000000ll)) GTEST_SKIP() << "no sparse files here";
    OsFileData data = os_read_file_head(to_str(dir.file("huge")), 26);
    ASSERT_NE(data.data, nullptr);
    EXPECT_EQ(data.size, 26);
    EXPECT_EQ(std::string((const char*)data.data, 4), "HEAD");
    os_free_file_data(&data);
}

TEST(ReadFileStart, GivesSizeTimeAndHeadOfFilesButNeverThroughALink) {
    TempDir dir;
    write_file(dir.file("f"), "0123456789");
    const struct {
        u32 limit;
        bool want_data;
        const char* expected;
    } cases[] = {{4, true, "0123"}, {100, true, "0123456789"}, {0, true, nullptr}, {8, false, nullptr}};
    for (const auto& c : cases) {
        OsFileInfo info;
        // The null pointer matters in the last case, where the call is given no place for data:
        // the check and the free below then still work on a known value.
        OsFileData data = {123, nullptr};
        // Success is 1 here and refusal 0, whereas os_replace_own_file answers 0 for success.
        ASSERT_EQ(os_read_file_start(to_str(dir.file("f")), c.limit, &info, c.want_data ? &data : nullptr), 1);
        EXPECT_EQ(info.size, 10);
        // Written a moment ago: the time is now's, give or take a day of clock trouble.
        const i64 now = (i64)time(nullptr);
        // Subtracts the smaller from the larger, so a file time slightly ahead of the clock passes
        // as well as one behind it.
        EXPECT_LT(info.modified > now ? info.modified - now : now - info.modified, 86400);
        // The offset is in seconds and may have either sign; 14 hours is 50400.
        EXPECT_LE(info.utc_offset > 0 ? info.utc_offset : -info.utc_offset, 14 * 3600);
        if (c.expected) {
            ASSERT_NE(data.data, nullptr);
            EXPECT_EQ(std::string((const char*)data.data, (size_t)data.size), c.expected);
            EXPECT_EQ(data.data[data.size], 0);
        } else {
            EXPECT_EQ(data.data, nullptr);  // limit 0 or no place for it: the file is only looked at
        }
        os_free_file_data(&data);
    }
    make_dir(dir.file("sub"));
    std::vector<std::string> refused = {dir.file("sub"), dir.file("missing")};
    // The link leads to a readable plain file, so only its being a link can get it refused.
    if (make_symlink(dir.file("f"), dir.file("link"))) refused.push_back(dir.file("link"));
    if (make_fifo(dir.file("fifo"))) refused.push_back(dir.file("fifo"));
    for (const std::string& p : refused) {
        OsFileInfo info;
        // Left uninitialised on purpose: the null checked below must have been written by the
        // failing call.
        OsFileData data;
        EXPECT_EQ(os_read_file_start(to_str(p), 26, &info, &data), 0) << p;
        EXPECT_EQ(data.data, nullptr) << p;
    }
}

TEST(ProgramFolder, CreateMakesTheFolderAndAnswersTheSamePath) {
    TempDir dir;
#ifdef _WIN32
    EnvGuard base("LOCALAPPDATA", dir.path.c_str());
#else
    EnvGuard home("HOME", dir.path.c_str());
    // A value for either XDG variable in the tester's own environment would take precedence over
    // HOME and lead out of the temporary folder.
    EnvGuard config("XDG_CONFIG_HOME", nullptr);
    EnvGuard state("XDG_STATE_HOME", nullptr);
#endif
    std::string made;  // Windows keeps both kinds in one folder
    for (u8 kind : {OS_FOLDER_CONFIG, OS_FOLDER_STATE}) {
        std::string asked = folder(kind, 0);
        ASSERT_NE(asked, "<none>");
        EXPECT_EQ(asked.rfind(dir.path, 0), 0u) << asked;
        EXPECT_EQ(asked.back(), '/');
        // On the first pass made is empty, so the folder must not exist yet: asking with create 0
        // makes nothing. If the second kind has the same path, the first pass has already created
        // it and the check is skipped.
        if (asked != made) {
            EXPECT_FALSE(path_exists(asked));
        }
        made = asked;
        EXPECT_EQ(folder(kind, 1), asked);
        EXPECT_TRUE(path_exists(asked));
        // Our own file goes in, in one step.
        EXPECT_EQ(os_replace_own_file(to_str(asked + "f"), 2, "ok"), 0);
        EXPECT_EQ(read_file(asked + "f"), "ok");
    }
}

TEST(ProgramFolder, AFileInTheWayOrATooSmallBufferGivesNoFolder) {
    TempDir dir;
#ifdef _WIN32
    EnvGuard base("LOCALAPPDATA", dir.path.c_str());
    write_file(dir.file("Tarnwick"), "a file, not a folder");
#else
    EnvGuard home("HOME", dir.path.c_str());
    EnvGuard config("XDG_CONFIG_HOME", nullptr);
    // The config folder lies below .config, so a plain file of that name stops its creation.
    write_file(dir.file(".config"), "a file, not a folder");
#endif
    EXPECT_EQ(folder(OS_FOLDER_CONFIG, 1), "<none>");
    char small[8];
    // Even "/.config/" alone is 9 characters, so 8 bytes are too few wherever the temporary folder
    // lies.
    EXPECT_EQ(os_get_program_folder(OS_FOLDER_CONFIG, 0, small, sizeof small), -1);
    EXPECT_EQ(os_get_program_folder(0, 0, small, sizeof small), -1);
}

TEST(AbsolutePath, JoinsRelativePathsToTheCurrentFolder) {
    char cwd[OS_PATH_CAPACITY];
    i32 n = os_absolute_path(str_make(".", 1), cwd, sizeof cwd);
    ASSERT_GT(n, 0);
    std::string here(cwd, (size_t)n);
    // "." itself comes back as the folder, with or without a final "/.".
    if (here.size() > 2 && here.compare(here.size() - 2, 2, "/.") == 0) here.resize(here.size() - 2);
    // When the current folder is "/", adding another slash would make the expected path "//a.txt".
    std::string with_slash = here.back() == '/' ? here : here + "/";
    struct Case {
        std::string in, out;
    } cases[] = {
        {"a.txt", with_slash + "a.txt"}, {"./b.txt", with_slash + "b.txt"}, {"sub/c.txt", with_slash + "sub/c.txt"}};
    for (const Case& c : cases) {
        char buf[OS_PATH_CAPACITY];
        i32 k = os_absolute_path(to_str(c.in), buf, sizeof buf);
        ASSERT_GT(k, 0) << c.in;
        EXPECT_EQ(std::string(buf, (size_t)k), c.out) << c.in;
    }
    char tiny[4];
    // An absolute path ending in "/a.txt" has at least 6 characters, so 4 bytes fail in whatever
    // folder the test runs; the answer is -1, not a shortened path.
    EXPECT_EQ(os_absolute_path(str_make("a.txt", 5), tiny, sizeof tiny), -1);
}
