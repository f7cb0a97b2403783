// Windows services against real files in a temporary folder: moves that never
// replace, existence that only counts disk files, writes that keep the tail,
// paths longer than the plain API takes, and the console output.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/unicode.h"
#include "os/win32_layer.h"
#include "tests/test_support.h"

// Exercises the file, path, clock and output calls of the Windows layer, using the test helpers to
// prepare the disk and to inspect it afterwards, so most results are not judged by the layer
// itself. File tests work inside a TempDir of their own. This helper converts UTF-8 for the tests
// that call Win32 directly, and copies the text by its length before freeing the layer's buffer.
// The process tests change state shared by the whole program, namely the executable path and the
// standard output handle.
static std::wstring wide(const std::string& utf8) {
    i32 n = 0;
    wchar_t* w = win32_utf8_to_wide(to_str(utf8), 0, &n);
    std::wstring out(w, (size_t)n);
    os_free(w);
    return out;
}

TEST(Win32Files, MoveNeverReplacesAnExistingTarget) {
    TempDir dir;
    write_file(dir.file("a.txt"), "AAAA");
    write_file(dir.file("b.txt"), "BB");
    EXPECT_EQ(os_move_file(to_str(dir.file("a.txt")), to_str(dir.file("b.txt"))), OS_MOVE_TARGET_TAKEN);
    EXPECT_EQ(read_file(dir.file("a.txt")), "AAAA");
    EXPECT_EQ(read_file(dir.file("b.txt")), "BB");

    EXPECT_EQ(os_move_file(to_str(dir.file("a.txt")), to_str(dir.file("c.txt"))), 0);
    EXPECT_FALSE(path_exists(dir.file("a.txt")));
    EXPECT_EQ(read_file(dir.file("c.txt")), "AAAA");
    EXPECT_EQ(os_move_file(to_str(dir.file("gone.txt")), to_str(dir.file("d.txt"))), OS_MOVE_SOURCE_MISSING);
    EXPECT_EQ(os_move_file(to_str(dir.file("c.txt")), to_str(dir.file("no/such/d.txt"))), OS_MOVE_BAD_NAME);

    // Windows cannot trade two names in one step: Apply breaks cycles with a
    // temporary name there, and the files stay as they are.
    // Names in a folder are joined to its path.
    OsFolder folder;
    os_open_folder(&folder, to_str(dir.path));
    EXPECT_EQ(os_swap_names(&folder, to_str("b.txt"), to_str("c.txt")), OS_MOVE_UNSUPPORTED);
    EXPECT_EQ(os_move_name(&folder, to_str("b.txt"), to_str("c.txt")), OS_MOVE_TARGET_TAKEN);
    EXPECT_EQ(os_move_name(&folder, to_str("b.txt"), to_str("e.txt")), 0);
    OsFileId by_name, by_path;
    EXPECT_EQ(os_name_identity(&folder, to_str("e.txt"), &by_name), OS_PATH_FILE);
    EXPECT_EQ(os_path_identity(to_str(dir.file("e.txt")), &by_path), OS_PATH_FILE);
    EXPECT_TRUE(os_file_id_equal(by_name, by_path));
    // A dropped name is a file as os_file_exists says, with its identity.
    make_dir(dir.file("sub"));
    os_reopen_folder(&folder, to_str(dir.path));
    EXPECT_EQ(os_name_is_file(&folder, to_str("e.txt"), &by_name), 1);
    EXPECT_TRUE(os_file_id_equal(by_name, by_path));
    EXPECT_EQ(os_name_is_file(&folder, to_str("sub"), &by_name), 0);
    EXPECT_EQ(os_name_is_file(&folder, to_str("gone.txt"), &by_name), 0);
    EXPECT_FALSE(os_file_id_known(by_name));
    os_close_folder(&folder);
    EXPECT_EQ(read_file(dir.file("e.txt")), "BB");
    EXPECT_EQ(read_file(dir.file("c.txt")), "AAAA");
}

// The identity of what is at a path: kind, and volume serial with file index.
TEST(Win32Files, PathIdentityKnowsKindsAndFollowsAFileThroughAMove) {
    TempDir dir;
    write_file(dir.file("f"), "x");
    write_file(dir.file("g"), "y");
    ASSERT_TRUE(make_dir(dir.file("sub")));
    OsFileId f, g, sub, moved, none = {7, 7, 7, 7};
    EXPECT_EQ(os_path_identity(to_str(dir.file("f")), &f), OS_PATH_FILE);
    EXPECT_EQ(os_path_identity(to_str(dir.file("g")), &g), OS_PATH_FILE);
    EXPECT_EQ(os_path_identity(to_str(dir.file("sub")), &sub), OS_PATH_FOLDER);
    EXPECT_EQ(os_path_identity(to_str(dir.file("none")), &none), OS_PATH_MISSING);
    EXPECT_FALSE(os_file_id_known(none));
    EXPECT_TRUE(os_file_id_known(f));
    EXPECT_FALSE(os_file_id_equal(f, g));
    EXPECT_FALSE(os_file_id_equal(f, sub));
    ASSERT_EQ(os_move_file(to_str(dir.file("f")), to_str(dir.file("f2"))), OS_MOVE_OK);
    EXPECT_EQ(os_path_identity(to_str(dir.file("f2")), &moved), OS_PATH_FILE);
    EXPECT_TRUE(os_file_id_equal(f, moved));
    // Names differ only in case: the same file on this file system.
    OsFileId upper;
    EXPECT_EQ(os_path_identity(to_str(dir.file("G")), &upper), OS_PATH_FILE);
    EXPECT_TRUE(os_file_id_equal(g, upper));
}

TEST(Win32Files, ExistsOnlyForDiskFiles) {
    TempDir dir;
    write_file(dir.file("f.txt"), "x");
    write_file(dir.file("empty"), "");
    ASSERT_TRUE(CreateDirectoryW(wide(dir.file("sub")).c_str(), nullptr));
    // The expected value is 1 for any regular file, even one of zero length. Folders, devices and
    // names that cannot be converted all give 0.
    struct Case {
        std::string path;
        i32 expected;
    } cases[] = {
        {dir.file("f.txt"), 1},
        {dir.file("empty"), 1},
        {dir.path + "sub", 0},  // a folder
        {dir.path + "sub/", 0},
        {dir.file("missing"), 0},
        {dir.file("NUL"), 0},  // the null device, reachable in every folder
        {"CON", 0},
        {"", 0},
        {dir.file("bad\xff.txt"), 0},  // not UTF-8
    };
    for (const Case& c : cases) EXPECT_EQ(os_file_exists(to_str(c.path)), c.expected) << c.path;
}

TEST(Win32Files, WriteKeepsBytesPastTheWrittenLength) {
    TempDir dir;
    std::string path = dir.file("_tarnwick.state");
    write_file(path, std::string(26, 'o'));
    EXPECT_EQ(os_write_entire_file(to_str(path), 10, "0123456789"), 0);
    // The file is not cut to the new length: 10 of the 26 old bytes are replaced and the other 16
    // stay. A reader therefore has to know from the content where the valid part ends.
    EXPECT_EQ(read_file(path), "0123456789" + std::string(16, 'o'));

    std::string fresh = dir.file("new.bin");
    EXPECT_EQ(os_write_entire_file(to_str(fresh), 3, "abc"), 0);
    EXPECT_EQ(read_file(fresh), "abc");
    EXPECT_EQ(os_write_entire_file(to_str(dir.file("no/such/folder.bin")), 3, "abc"), 1);
    // The byte after \xc3 is not a continuation byte, so the name is not valid UTF-8 and is
    // refused. The listing below shows that neither failed write left a file behind.
    EXPECT_EQ(os_write_entire_file(to_str(dir.file("bad\xc3(.bin")), 3, "abc"), 1);
    EXPECT_EQ(list_dir(dir.path), (std::vector<std::string>{"_tarnwick.state", "new.bin"}));
}

TEST(Win32Files, ReadEntireFileEndsWithAZero) {
    TempDir dir;
    write_file(dir.file("empty"), "");
    // The length is given because the text holds a zero byte, at which a plain C string would
    // stop. Readers must go by size for the same reason.
    write_file(dir.file("text"), std::string("ab\0c", 4));
    OsFileData empty = os_read_entire_file(to_str(dir.file("empty")));
    // An empty file still gets a buffer, holding just the terminator. That is how it differs from
    // a failed read, which gives null with the same size of 0.
    ASSERT_NE(empty.data, nullptr);
    EXPECT_EQ(empty.size, 0);
    EXPECT_EQ(empty.data[0], 0);
    os_free_file_data(&empty);
    EXPECT_EQ(empty.data, nullptr);

    OsFileData text = os_read_entire_file(to_str(dir.file("text")));
    ASSERT_NE(text.data, nullptr);
    EXPECT_EQ(std::string((const char*)text.data, (size_t)text.size), std::string("ab\0c", 4));
    EXPECT_EQ(text.data[4], 0);
    os_free_file_data(&text);

    OsFileData missing = os_read_entire_file(to_str(dir.file("missing")));
    EXPECT_EQ(missing.data, nullptr);
    EXPECT_EQ(missing.size, 0);
    OsFileData folder = os_read_entire_file(to_str(dir.path));
    EXPECT_EQ(folder.data, nullptr);
}

TEST(Win32Files, PathsLongerThanThePlainLimitWorkWhole) {
    TempDir dir;
    // A folder chain well past 260 UTF-16 units, with non-ASCII names.
    std::string folder = dir.path;
    for (int i = 0; i < 6; i++) {
        // Each pass adds 64 bytes but 63 UTF-16 units, since the accented letter takes two bytes
        // and one unit. Six passes give 384 bytes and 378 units, not counting the temporary
        // folder's own path.
        folder += "f\xc3\xa9" + std::string(60, 'a' + i) + "/";
        // The prefix lifts the length limit but also turns off path normalization, so forward
        // slashes have to be replaced by hand.
        std::wstring w = L"\\\\?\\" + wide(folder);
        for (wchar_t& c : w)
            if (c == L'/') c = L'\\';
        ASSERT_TRUE(CreateDirectoryW(w.c_str(), nullptr)) << folder;
    }
    ASSERT_GT(folder.size(), 380u);
    std::string a = folder + "one.txt", b = folder + "two.txt";
    EXPECT_EQ(os_write_entire_file(to_str(a), 5, "hello"), 0);
    EXPECT_EQ(os_file_exists(to_str(a)), 1);
    OsFileData data = os_read_entire_file(to_str(a));
    EXPECT_EQ(std::string((const char*)data.data, (size_t)data.size), "hello");
    os_free_file_data(&data);
    EXPECT_EQ(os_move_file(to_str(a), to_str(b)), 0);
    EXPECT_EQ(os_file_exists(to_str(a)), 0);
    EXPECT_EQ(os_file_exists(to_str(b)), 1);
    EXPECT_EQ(os_file_exists(to_str(folder.substr(0, folder.size() - 1))), 0);  // the folder itself
}

TEST(Win32Files, PathConversion) {
    struct Case {
        std::string in;
        const wchar_t* out;  // null: refused
    } cases[] = {
        {"C:/a/b.txt", L"C:\\a\\b.txt"},
        {"C:\\a/b.txt", L"C:\\a\\b.txt"},
        {"rel/x", L"rel\\x"},
        {"C:/" + std::string(300, 'x'), nullptr},  // checked below: gets the prefix
        {"", nullptr},
        {std::string("a\0b", 3), nullptr},
        {"\xe2\x82", nullptr},  // a cut UTF-8 sequence
    };
    for (const Case& c : cases) {
        wchar_t* w = win32_path_to_wide(to_str(c.in));
        // This test must come first: the long path has a null in the table although it is
        // accepted. It is 303 bytes long, and no other case exceeds 300.
        if (c.in.size() > 300) {
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(std::wstring(w), L"\\\\?\\C:\\" + std::wstring(300, L'x'));
        } else if (c.out) {
            ASSERT_NE(w, nullptr) << c.in;
            EXPECT_EQ(std::wstring(w), c.out);
        } else {
            EXPECT_EQ(w, nullptr) << c.in;
        }
        if (w) os_free(w);
    }
    // A network path takes a different long form: its two leading slashes are replaced by the
    // prefix and UNC.
    wchar_t* unc = win32_path_to_wide(to_str("//server/share/" + std::string(300, 'y')));
    ASSERT_NE(unc, nullptr);
    EXPECT_EQ(std::wstring(unc), L"\\\\?\\UNC\\server\\share\\" + std::wstring(300, L'y'));
    os_free(unc);
}

// The folder walk: a folder's own files, its tree, and where it stops. A
// junction (a link to a folder) is never entered below the folder given.
TEST(Win32Files, FolderWalkListsFilesAndStopsAtTheLimit) {
    TempDir dir;
    ASSERT_TRUE(make_dir(dir.file("top")));
    ASSERT_TRUE(make_dir(dir.file("top/sub")));
    write_file(dir.file("top/a.txt"), "a");
    write_file(dir.file("top/caf\xC3\xA9.txt"), "c");
    write_file(dir.file("top/sub/b.txt"), "b");
    struct Case {
        u8 recursive;
        i64 limit;
        u8 result;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {0, 100, OS_WALK_DONE, {"a.txt", "caf\xC3\xA9.txt"}},
        {1, 100, OS_WALK_DONE, {"a.txt", "caf\xC3\xA9.txt", "sub/b.txt"}},
        {1, 2, OS_WALK_LIMIT, {"a.txt", "caf\xC3\xA9.txt"}},
    };
    const std::string top = dir.file("top/");
    for (const Case& c : cases) {
        OsPathList list = {nullptr, 0, 0, 0};
        EXPECT_EQ(os_list_folder_files(to_str(dir.file("top")), c.recursive, c.limit, &list, nullptr), c.result);
        std::vector<std::string> got;
        for (const char* p = list.paths; p && *p; p += strlen(p) + 1) {
            std::string path = p;
            std::replace(path.begin(), path.end(), '\\', '/');
            std::string wanted = top;
            std::replace(wanted.begin(), wanted.end(), '\\', '/');
            got.push_back(path.compare(0, wanted.size(), wanted) == 0 ? path.substr(wanted.size()) : path);
        }
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.files) << (int)c.recursive << " " << c.limit;
        os_path_list_free(&list);
    }
    OsPathList list = {nullptr, 0, 0, 0};
    EXPECT_EQ(os_list_folder_files(to_str(dir.file("top/a.txt")), 1, 100, &list, nullptr), OS_WALK_NOT_FOLDER);
    EXPECT_EQ(list.count, 0);
}

TEST(Win32Process, ExecutableLocation) {
    struct Case {
        const char* path;
        const char* directory;
        const char* name;
    } cases[] = {
        {"C:\\Tools\\app.exe", "C:/Tools/", "app.exe"},
        {"D:/x\\y/Tarnwick-PORTABLE.exe", "D:/x/y/", "Tarnwick-PORTABLE.exe"},
        {"app.exe", "", "app.exe"},
    };
    for (const Case& c : cases) {
        // The path is plain text here and need not exist. The directory comes back with forward
        // slashes and a trailing one, or empty when the path has no folder part.
        os_set_executable_path(str_make(c.path, (i64)strlen(c.path)));
        EXPECT_EQ(from_str(os_get_executable_directory()), c.directory);
        EXPECT_EQ(from_str(os_get_executable_name()), c.name);
    }
}

TEST(Win32Process, TicksToMicrosecondsDoesNotOverflow) {
    LARGE_INTEGER f;
    ASSERT_TRUE(QueryPerformanceFrequency(&f));
    u64 hz = (u64)f.QuadPart;
    EXPECT_EQ(os_ticks_to_microseconds(hz), 1000000u);
    EXPECT_EQ(os_ticks_to_microseconds(hz / 2), 500000u);
    u64 month = 30ull * 24 * 3600;  // a machine that has been up for a month
    // At 10,000,000 ticks a second a month is 2.592e13 ticks. Multiplying that by 1,000,000 first
    // would give 2.592e19, past the u64 limit of about 1.845e19.
    EXPECT_EQ(os_ticks_to_microseconds(hz * month), month * 1000000u);
    u64 a = os_get_ticks();
    Sleep(20);
    u64 b = os_get_ticks();
    // The bound is below the 20 ms asked for because Sleep counts in system clock ticks and can
    // return a little early.
    EXPECT_GE(os_ticks_to_microseconds(b - a), 15000u);
}

TEST(Win32Process, PrintWritesEveryChunkToStandardOutput) {
    TempDir dir;
    std::wstring path = wide(dir.file("out.txt"));
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    HANDLE saved = GetStdHandle(STD_OUTPUT_HANDLE);
    // The handle belongs to the whole process, so the old one is put back before the file is
    // closed and before the checks run.
    SetStdHandle(STD_OUTPUT_HANDLE, file);
    std::string long_text(1300, 'z');
    os_print("* STBI_ASSERT * [%s:%i] - (%s)\n", "stbi__parse_png_file", 4612, long_text.c_str());
    // Written straight after the formatted text, this shows that both calls append to the same
    // stream in order and that no newline is added.
    os_write_stdout(3, "end");
    SetStdHandle(STD_OUTPUT_HANDLE, saved);
    CloseHandle(file);
    EXPECT_EQ(read_file(dir.file("out.txt")), "* STBI_ASSERT * [stbi__parse_png_file:4612] - (" + long_text + ")\nend");
}

// Text outside ASCII reaches a console as its characters (not as UTF-8 bytes
// in the console's code page), also when a character is cut between two
// writes; a file or a pipe gets the UTF-8 bytes unchanged.
TEST(Win32Process, StandardOutputInUtf8ToConsolesAndFiles) {
    const std::string text = "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80 \xCE\xB1\xCE\xB2";
    const std::wstring shown = L"caf\u00e9 \u65e5\u672c \U0001F600 \u03b1\u03b2";
    HANDLE saved = GetStdHandle(STD_OUTPUT_HANDLE);
    TempDir dir;
    HANDLE file = CreateFileW(wide(dir.file("out.txt")).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    SetStdHandle(STD_OUTPUT_HANDLE, file);
    for (size_t cut : {(size_t)4, (size_t)8, (size_t)14, (size_t)18}) {  // inside é, 日, 😀 and past them
        os_write_stdout((i64)cut, text.data());
        os_write_stdout((i64)(text.size() - cut), text.data() + cut);
    }
    SetStdHandle(STD_OUTPUT_HANDLE, saved);
    CloseHandle(file);
    EXPECT_EQ(read_file(dir.file("out.txt")), text + text + text + text);

    // A console screen buffer, read back character by character.
    // The test program may have a console already (Wine gives it one); a
    // process without one makes its own, kept to the end (giving it up would
    // take the standard handles the test's own report goes to).
    HANDLE console = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                               nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (console == INVALID_HANDLE_VALUE && AllocConsole())
        console = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            CONSOLE_TEXTMODE_BUFFER, nullptr);
    std::wstring read_back;
    if (console != INVALID_HANDLE_VALUE) {
        SetStdHandle(STD_OUTPUT_HANDLE, console);
        os_write_stdout(4, text.data());  // "caf" and the first byte of é
        os_write_stdout((i64)text.size() - 4, text.data() + 4);
        SetStdHandle(STD_OUTPUT_HANDLE, saved);
        wchar_t chars[64] = {};
        DWORD got = 0;
        if (ReadConsoleOutputCharacterW(console, chars, (DWORD)shown.size(), COORD{0, 0}, &got))
            read_back.assign(chars, got);
        CloseHandle(console);
    }
    if (console == INVALID_HANDLE_VALUE) GTEST_SKIP() << "no console to write to";
    EXPECT_EQ(read_back, shown);
}

// Windows folders compare names without case (unless made case-sensitive).
TEST(Win32Files, FoldersFoldCase) {
    TempDir dir;
    // The check below is given the name of a file that is really in the folder and has letters
    // that could be spelled in another case.
    write_file(dir.file("Sample.txt"), "x");
    EXPECT_EQ(os_folder_folds_case(to_str(dir.path), to_str(std::string("Sample.txt"))), 1);
}

// Every Windows folder keeps Windows' rules for names, and a path is shown
// with backslashes.
TEST(Win32Files, NameRulesAndShownPaths) {
    TempDir dir;
    write_file(dir.file("Sample.txt"), "x");
    EXPECT_EQ(os_folder_name_rules(to_str(dir.path), to_str(std::string("Sample.txt"))),
              UNICODE_MATCH_UPPER | OS_NAMES_WINDOWS);
    char buf[64];
    EXPECT_EQ(os_display_path(to_str(std::string("C:/Users/a b/")), buf, (i32)sizeof buf), 13);
    EXPECT_STREQ(buf, "C:\\Users\\a b\\");
}

// A new name that ends in a dot or a space would lose that end on its way
// ("trail." landing as "trail", or a name Explorer cannot open through the
// long form): such a move is refused and the file keeps its name, also for a
// path long enough to take the long form.
TEST(Win32Files, MoveRefusesNamesWindowsWouldChange) {
    TempDir dir;
    const std::string deep = dir.path + std::string(200, 'd') + "/";
    ASSERT_TRUE(make_dir(deep));
    for (const std::string& folder : {dir.path, deep}) {
        SCOPED_TRACE(folder.size());
        write_file(folder + "a.txt", "a");
        for (const char* to : {"trail.", "space ", "both. "}) {
            SCOPED_TRACE(to);
            EXPECT_EQ(os_move_file(to_str(folder + "a.txt"), to_str(folder + to)), OS_MOVE_BAD_NAME);
            EXPECT_EQ(list_dir(folder).size(), folder == deep ? 1u : 2u);
            EXPECT_EQ(read_file(folder + "a.txt"), "a");
        }
    }
}
