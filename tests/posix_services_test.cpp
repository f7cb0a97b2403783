// The POSIX services: moves that never replace, existence tests that never
// block, whole-file reading and writing, executable location and the clock.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string.h>

#include <algorithm>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "base/tuning.h"
#include "os/os.h"
#include "os/posix_services_test_hooks.h"
#include "tests/test_support.h"

struct MoveModeGuard {
    explicit MoveModeGuard(u8 mode) { tuning.move_fallback = mode; }
    ~MoveModeGuard() { tuning.move_fallback = MOVE_NORMAL; }
};

TEST(MoveFile, MovesAndNeverReplacesInEitherPath) {
    const u8 modes[] = {MOVE_NORMAL, MOVE_NO_RENAME_FLAG};
    for (u8 mode : modes) {
        SCOPED_TRACE(mode == MOVE_NORMAL ? "renameat2" : "link + unlink");
        MoveModeGuard guard(mode);
        TempDir dir;
        write_file(dir.file("a"), "alpha\n");
        write_file(dir.file("b"), "bravo, longer\n");

        EXPECT_EQ(os_move_file(to_str(dir.file("a")), to_str(dir.file("b"))), OS_MOVE_TARGET_TAKEN);
        EXPECT_EQ(read_file(dir.file("a")), "alpha\n");
        EXPECT_EQ(read_file(dir.file("b")), "bravo, longer\n");

        EXPECT_EQ(os_move_file(to_str(dir.file("a")), to_str(dir.file("c"))), 0);
        EXPECT_EQ(list_dir(dir.path), (std::vector<std::string>{"b", "c"}));
        EXPECT_EQ(read_file(dir.file("c")), "alpha\n");

        EXPECT_EQ(os_move_file(to_str(dir.file("missing")), to_str(dir.file("d"))), OS_MOVE_SOURCE_MISSING);
        // A folder of the new name that is not there: the name is refused.
        EXPECT_EQ(os_move_file(to_str(dir.file("c")), to_str(dir.file("no/such/d"))), OS_MOVE_BAD_NAME);
        EXPECT_EQ(list_dir(dir.path), (std::vector<std::string>{"b", "c"}));
    }
}

// A file system without rename flags and without links (FAT): no move could
// be made there that would not risk replacing a file, and the code says so.
TEST(MoveFile, RefusedLinksFailWithoutFallingBackToRename) {
    MoveModeGuard guard(MOVE_NO_LINKS);
    TempDir dir;
    write_file(dir.file("a"), "alpha");
    EXPECT_EQ(os_move_file(to_str(dir.file("a")), to_str(dir.file("c"))), OS_MOVE_UNSUPPORTED);
    EXPECT_EQ(list_dir(dir.path), (std::vector<std::string>{"a"}));
    EXPECT_EQ(read_file(dir.file("a")), "alpha");
}

// The link fallback: when the old name cannot be removed after the link, the
// new link is removed again and the file is where it was; when that fails
// too, the move says so, so the stray second name is reported.
TEST(MoveFile, LinkFallbackCleansUpOrReportsTheStrayLink) {
    struct Case {
        int mode;
        i32 code;
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {MOVE_NO_RENAME_FLAG, OS_MOVE_OK, {"c"}},
        {MOVE_NO_FIRST_UNLINK, OS_MOVE_DENIED, {"a"}},
        {MOVE_NO_UNLINK, OS_MOVE_STRAY_LINK, {"a", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        MoveModeGuard guard(c.mode);
        TempDir dir;
        write_file(dir.file("a"), "alpha");
        EXPECT_EQ(os_move_file(to_str(dir.file("a")), to_str(dir.file("c"))), c.code);
        EXPECT_EQ(list_dir(dir.path), c.left);
        for (const std::string& n : c.left) EXPECT_EQ(read_file(dir.file(n)), "alpha");
    }
}

// Names in a folder, held open or (where it cannot be) joined to its path:
// moves never replace, identities are those of the paths, and a trade of
// names swaps two files in one step, or changes nothing when one side is
// missing or the file system has no rename flags.
TEST(FolderNames, MoveIdentifyAndTradeInAnOpenFolderOrByPath) {
    for (bool held_open : {true, false}) {
        SCOPED_TRACE(held_open ? "held open" : "by path");
        TempDir dir;
        write_file(dir.file("a"), "alpha");
        write_file(dir.file("b"), "bravo");
        OsFolder folder;
        os_open_folder(&folder, to_str(dir.path));
        ASSERT_GE(folder.handle, 0);
        if (!held_open) os_close_folder(&folder);

        OsFileId by_name, by_path;
        EXPECT_EQ(os_name_identity(&folder, to_str("a"), &by_name), OS_PATH_FILE);
        EXPECT_EQ(os_path_identity(to_str(dir.file("a")), &by_path), OS_PATH_FILE);
        EXPECT_TRUE(os_file_id_equal(by_name, by_path));
        EXPECT_EQ(os_name_identity(&folder, to_str("missing"), &by_name), OS_PATH_MISSING);

        EXPECT_EQ(os_move_name(&folder, to_str("a"), to_str("b")), OS_MOVE_TARGET_TAKEN);
        EXPECT_EQ(os_swap_names(&folder, to_str("a"), to_str("b")), OS_MOVE_OK);
        EXPECT_EQ(read_file(dir.file("a")), "bravo");
        EXPECT_EQ(read_file(dir.file("b")), "alpha");
        EXPECT_EQ(os_swap_names(&folder, to_str("a"), to_str("missing")), OS_MOVE_SOURCE_MISSING);
        {
            MoveModeGuard guard(MOVE_NO_RENAME_FLAG);
            EXPECT_EQ(os_swap_names(&folder, to_str("a"), to_str("b")), OS_MOVE_UNSUPPORTED);
            // The link fallback works on names too.
            EXPECT_EQ(os_move_name(&folder, to_str("b"), to_str("c")), OS_MOVE_OK);
            EXPECT_EQ(os_move_name(&folder, to_str("c"), to_str("a")), OS_MOVE_TARGET_TAKEN);
        }
        EXPECT_EQ(list_dir(dir.path), (std::vector<std::string>{"a", "c"}));
        EXPECT_EQ(read_file(dir.file("a")), "bravo");
        EXPECT_EQ(read_file(dir.file("c")), "alpha");
        os_close_folder(&folder);
    }
}

// What is at a path, the final link not followed, and which file it is.
TEST(PathIdentity, KindsAndIdentitiesOfWhatIsThere) {
    TempDir dir;
    write_file(dir.file("f"), "x");
    write_file(dir.file("g"), "y");
    ASSERT_TRUE(make_dir(dir.file("sub")));
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    ASSERT_EQ(symlink("f", dir.file("to_f").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", dir.file("dangling").c_str()), 0);
    ASSERT_EQ(link(dir.file("f").c_str(), dir.file("hard").c_str()), 0);
    const std::pair<const char*, u8> kinds[] = {
        {"f", OS_PATH_FILE},        {"sub", OS_PATH_FOLDER},   {"fifo", OS_PATH_OTHER},    {"to_f", OS_PATH_LINK},
        {"dangling", OS_PATH_LINK}, {"none", OS_PATH_MISSING}, {"sub/../f", OS_PATH_FILE},
    };
    for (const auto& k : kinds) {
        OsFileId id = {7, 7, 7, 7};
        EXPECT_EQ(os_path_identity(to_str(dir.file(k.first)), &id), k.second) << k.first;
        EXPECT_EQ(os_file_id_known(id), k.second != OS_PATH_MISSING) << k.first;
    }
    auto id_of = [&](const char* name) {
        OsFileId id;
        os_path_identity(to_str(dir.file(name)), &id);
        return id;
    };
    // Two names of one file are one identity; a link is a file of its own.
    EXPECT_TRUE(os_file_id_equal(id_of("f"), id_of("hard")));
    EXPECT_TRUE(os_file_id_equal(id_of("f"), id_of("sub/../f")));
    EXPECT_FALSE(os_file_id_equal(id_of("f"), id_of("g")));
    EXPECT_FALSE(os_file_id_equal(id_of("f"), id_of("to_f")));
    // A move keeps the identity.
    OsFileId before = id_of("g");
    ASSERT_EQ(os_move_file(to_str(dir.file("g")), to_str(dir.file("g2"))), OS_MOVE_OK);
    EXPECT_TRUE(os_file_id_equal(before, id_of("g2")));
    // A path that does not fit is never cut and looked at.
    std::string too_long = dir.path + std::string(OS_PATH_CAPACITY - dir.path.size(), 'x');
    EXPECT_EQ(os_path_identity(to_str(too_long), nullptr), OS_PATH_MISSING);
}

// What a dropped name leads to, looked up in its open folder (or by path):
// a regular file itself or through links, readable or not, with the identity
// of the entry itself; nothing else, and nothing is opened (a FIFO would block).
TEST(FolderNames, NameIsFileFollowsLinksAndIdentifiesTheEntry) {
    for (bool held_open : {true, false}) {
        SCOPED_TRACE(held_open ? "held open" : "by path");
        TempDir dir;
        write_file(dir.file("f"), "x");
        write_file(dir.file("locked"), "x");
        ASSERT_EQ(chmod(dir.file("locked").c_str(), 0), 0);
        ASSERT_TRUE(make_dir(dir.file("sub")));
        ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
        ASSERT_EQ(symlink("f", dir.file("to_f").c_str()), 0);
        ASSERT_EQ(symlink("sub", dir.file("to_sub").c_str()), 0);
        ASSERT_EQ(symlink("nowhere", dir.file("dangling").c_str()), 0);
        OsFolder folder = OS_NO_FOLDER;
        os_reopen_folder(&folder, to_str(dir.path));
        ASSERT_GE(folder.handle, 0);
        os_reopen_folder(&folder, to_str(dir.path));  // the same folder: kept open as it is
        ASSERT_GE(folder.handle, 0);
        if (!held_open) os_close_folder(&folder);
        const std::pair<const char*, i32> cases[] = {
            {"f", 1},      {"locked", 1},   {"to_f", 1},    {"sub", 0}, {"fifo", 0},
            {"to_sub", 0}, {"dangling", 0}, {"missing", 0}, {"f/", 0},
        };
        for (const auto& c : cases) {
            OsFileId id = {7, 7, 7, 7}, entry;
            EXPECT_EQ(os_name_is_file(&folder, to_str(c.first), &id), c.second) << c.first;
            if (c.second == 0) {
                EXPECT_FALSE(os_file_id_known(id)) << c.first;
                continue;
            }
            // The entry's own identity: a link's, not its target's.
            os_path_identity(to_str(dir.file(c.first)), &entry);
            EXPECT_TRUE(os_file_id_equal(id, entry)) << c.first;
        }
        os_close_folder(&folder);
        chmod(dir.file("locked").c_str(), 0644);
    }
}

TEST(MoveFile, RefusesPathsThatDoNotFitOrHoldZeroBytes) {
    TempDir dir;
    write_file(dir.file("a"), "alpha");
    std::string with_zero = dir.file("b");
    with_zero.push_back('\0');
    with_zero += "tail";
    EXPECT_EQ(os_move_file(to_str(dir.file("a")), to_str(with_zero)), OS_MOVE_BAD_NAME);
    // A target one byte too long for the buffer; its first 4095 bytes would
    // name a valid file in this folder, so a cut path would "succeed".
    std::string too_long = dir.path + std::string(OS_PATH_CAPACITY - dir.path.size(), 'x');
    ASSERT_EQ(too_long.size(), (size_t)OS_PATH_CAPACITY);
    EXPECT_EQ(os_move_file(to_str(dir.file("a")), to_str(too_long)), OS_MOVE_BAD_NAME);
    EXPECT_EQ(os_move_file(to_str(dir.file("a")), Str{0, ""}), OS_MOVE_BAD_NAME);
    EXPECT_EQ(os_move_file(to_str(too_long), to_str(dir.file("b"))), OS_MOVE_SOURCE_MISSING);
    EXPECT_EQ(list_dir(dir.path), (std::vector<std::string>{"a"}));
}

TEST(FileExists, OnlyRegularFilesAndNeverBlocks) {
    TempDir dir;
    write_file(dir.file("f"), "x");
    write_file(dir.file("empty"), "");
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0644), 0);  // no writer: a blocking open would hang
    int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    std::string sock_path = dir.file("sock");
    ASSERT_LT(sock_path.size(), sizeof addr.sun_path);
    memcpy(addr.sun_path, sock_path.c_str(), sock_path.size() + 1);
    ASSERT_EQ(bind(sock, (sockaddr*)&addr, sizeof addr), 0);

    EXPECT_EQ(os_file_exists(to_str(dir.file("f"))), 1);
    EXPECT_EQ(os_file_exists(to_str(dir.file("empty"))), 1);
    EXPECT_EQ(os_file_exists(to_str(dir.file("sub"))), 0);
    EXPECT_EQ(os_file_exists(to_str(dir.file("fifo"))), 0);
    EXPECT_EQ(os_file_exists(to_str(sock_path)), 0);
    EXPECT_EQ(os_file_exists(to_str(std::string("/dev/null"))), 0);
    EXPECT_EQ(os_file_exists(to_str(dir.file("none"))), 0);
    // Only the given bytes count: "f" followed by more bytes is another path.
    std::string longer = dir.file("f") + "g";
    EXPECT_EQ(os_file_exists(Str{(i64)longer.size() - 1, longer.data()}), 1);
    EXPECT_EQ(os_file_exists(to_str(longer)), 0);
    close(sock);
}

TEST(FileExists, AnswersWhatOpeningForReadingWouldAnswer) {
    // The test never opens the file; its answer must still be the open's.
    TempDir dir;
    write_file(dir.file("f"), "x");
    write_file(dir.file("locked"), "x");
    ASSERT_EQ(chmod(dir.file("locked").c_str(), 0), 0);  // readable only with override rights (root)
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
    ASSERT_EQ(symlink(dir.file("f").c_str(), dir.file("to_f").c_str()), 0);
    ASSERT_EQ(symlink(dir.file("sub").c_str(), dir.file("to_sub").c_str()), 0);
    ASSERT_EQ(symlink(dir.file("gone").c_str(), dir.file("dangling").c_str()), 0);
    ASSERT_EQ(mkdir(dir.file("closed").c_str(), 0755), 0);
    write_file(dir.file("closed/inner"), "x");
    ASSERT_EQ(chmod(dir.file("closed").c_str(), 0), 0);  // its files cannot be reached
    const char* names[] = {"f", "locked", "sub", "to_f", "to_sub", "dangling", "closed/inner", "f/"};
    for (const char* name : names) {
        std::string path = dir.file(name);
        int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
        struct stat st;
        int expected = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? 1 : 0;
        if (fd >= 0) close(fd);
        EXPECT_EQ(os_file_exists(to_str(path)), expected) << name;
    }
    EXPECT_EQ(os_file_exists(to_str(dir.file("to_f"))), 1);
    EXPECT_EQ(os_file_exists(to_str(dir.file("dangling"))), 0);
    chmod(dir.file("closed").c_str(), 0755);
}

TEST(WholeFiles, ReadIsTerminatedAndWriteDoesNotTruncate) {
    TempDir dir;
    OsFileData none = os_read_entire_file(to_str(dir.file("none")));
    EXPECT_EQ(none.size, 0);
    EXPECT_EQ(none.data, nullptr);
    OsFileData folder = os_read_entire_file(to_str(dir.path));
    EXPECT_EQ(folder.data, nullptr);

    write_file(dir.file("empty"), "");
    OsFileData empty = os_read_entire_file(to_str(dir.file("empty")));
    EXPECT_EQ(empty.size, 0);
    ASSERT_NE(empty.data, nullptr);
    EXPECT_EQ(empty.data[0], 0);
    os_free_file_data(&empty);
    EXPECT_EQ(empty.data, nullptr);

    std::string old_bytes = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    write_file(dir.file("f"), old_bytes);
    EXPECT_EQ(os_write_entire_file(to_str(dir.file("f")), 10, "0123456789"), 0);
    EXPECT_EQ(read_file(dir.file("f")), "0123456789KLMNOPQRSTUVWXYZ");
    OsFileData f = os_read_entire_file(to_str(dir.file("f")));
    ASSERT_EQ(f.size, 26);
    EXPECT_EQ(std::string((char*)f.data, 26), "0123456789KLMNOPQRSTUVWXYZ");
    EXPECT_EQ(f.data[26], 0);
    os_free_file_data(&f);

    EXPECT_EQ(os_write_entire_file(to_str(dir.file("new")), 3, "abc"), 0);
    EXPECT_EQ(read_file(dir.file("new")), "abc");
    struct stat st;
    ASSERT_EQ(stat(dir.file("new").c_str(), &st), 0);
    EXPECT_EQ(
        st.st_mode & 0777, 0644u & ~[] {
            mode_t m = umask(0);
            umask(m);
            return m;
        }());

    EXPECT_EQ(os_write_entire_file(to_str(dir.file("nodir/x")), 3, "abc"), 1);
    EXPECT_EQ(os_write_entire_file(to_str(std::string("/dev/full")), 3, "abc"), 2);
}

TEST(Executable, LocationFromProcAndFromTheTestHook) {
    char real[4096];
    ssize_t n = readlink("/proc/self/exe", real, sizeof real);
    ASSERT_GT(n, 0);
    std::string exe(real, (size_t)n);
    size_t slash = exe.rfind('/');
    posix_forget_executable_path();
    EXPECT_EQ(from_str(os_get_executable_directory()), exe.substr(0, slash + 1));
    EXPECT_EQ(from_str(os_get_executable_name()), exe.substr(slash + 1));

    os_set_executable_path(to_str(std::string("/opt/Tools/Tarnwick-PORTABLE")));
    EXPECT_EQ(from_str(os_get_executable_directory()), "/opt/Tools/");
    EXPECT_EQ(from_str(os_get_executable_name()), "Tarnwick-PORTABLE");
    os_set_executable_path(to_str(std::string("C:/Tools\\app.exe")));
    EXPECT_EQ(from_str(os_get_executable_directory()), "C:/");
    EXPECT_EQ(from_str(os_get_executable_name()), "app.exe");
    posix_forget_executable_path();
    EXPECT_EQ(from_str(os_get_executable_name()), exe.substr(slash + 1));
}

TEST(Clock, TicksAreNanosecondsAndConvertWithoutOverflow) {
    u64 a = os_get_ticks();
    usleep(2000);
    u64 b = os_get_ticks();
    EXPECT_GE(b - a, 2000000u);
    EXPECT_EQ(os_ticks_to_microseconds(1234567), 1234u);
    // Thirty days of uptime: multiplying by a million first would overflow.
    u64 month = 30ull * 24 * 3600 * 1000000000ull;
    EXPECT_EQ(os_ticks_to_microseconds(month), 30ull * 24 * 3600 * 1000000ull);
}

TEST(Console, PrintWritesLongTextInChunks) {
    testing::internal::CaptureStdout();
    std::string long_text(1500, 'z');
    os_print("* STBI_ASSERT * [%s:%i] - (%s)\n", "decode", 42, long_text.c_str());
    os_write_stdout(3, "end");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "* STBI_ASSERT * [decode:42] - (" + long_text + ")\nend");
}

// Where the settings and the journal live: the base folder variables when
// they are absolute, the home's defaults otherwise, nothing without a home.
TEST(ProgramFolder, FollowsTheBaseFolderVariables) {
    struct Case {
        const char *home, *config, *state, *config_out, *state_out;
    } cases[] = {
        {"/home/u", nullptr, nullptr, "/home/u/.config/tarnwick/", "/home/u/.local/state/tarnwick/"},
        {"/home/u/", "/x/conf", "/x/st/", "/x/conf/tarnwick/", "/x/st/tarnwick/"},
        {"/home/u", "relative/conf", "", "/home/u/.config/tarnwick/", "/home/u/.local/state/tarnwick/"},
        {nullptr, "/x/conf", nullptr, "/x/conf/tarnwick/", "<none>"},
        {"", nullptr, nullptr, "<none>", "<none>"},
        {"/", nullptr, nullptr, "/.config/tarnwick/", "/.local/state/tarnwick/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config_out);
        EnvGuard home("HOME", c.home), config("XDG_CONFIG_HOME", c.config), state("XDG_STATE_HOME", c.state);
        char buf[OS_PATH_CAPACITY];
        i32 n = os_get_program_folder(OS_FOLDER_CONFIG, 0, buf, sizeof buf);
        EXPECT_EQ(n < 0 ? std::string("<none>") : std::string(buf, (size_t)n), c.config_out);
        n = os_get_program_folder(OS_FOLDER_STATE, 0, buf, sizeof buf);
        EXPECT_EQ(n < 0 ? std::string("<none>") : std::string(buf, (size_t)n), c.state_out);
    }
}

TEST(ProgramFolder, NewFoldersAreTheUsersOnly) {
    TempDir dir;
    EnvGuard state("XDG_STATE_HOME", (dir.path + "deep/er").c_str());
    char buf[OS_PATH_CAPACITY];
    ASSERT_GT(os_get_program_folder(OS_FOLDER_STATE, 1, buf, sizeof buf), 0);
    struct stat st;
    ASSERT_EQ(stat(buf, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat((dir.path + "deep").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

// Whether a folder tells names apart by letter case: the test folder's file
// system (ext4, tmpfs, xfs, btrfs) does, and says so whatever the sample.
TEST(FolderCase, OrdinaryLinuxFoldersTellCaseApart) {
    TempDir dir;
    write_file(dir.file("Sample.txt"), "x");
    ASSERT_TRUE(file_names_differ_in_case(dir.path));
    EXPECT_EQ(os_folder_folds_case(to_str(dir.path), to_str(std::string("Sample.txt"))), 0);
    EXPECT_EQ(os_folder_folds_case(to_str(dir.path), Str{0, ""}), 0);
    // /proc is no place for files, and no file system that folds case.
    EXPECT_EQ(os_folder_folds_case(to_str(std::string("/proc/")), Str{0, ""}), 0);
}

// The folder walk: what it lists, what it never enters, and where it stops.
static std::vector<std::string> walked(const OsPathList& list, const std::string& base) {
    std::vector<std::string> out;
    for (const char* p = list.paths; p && *p; p += strlen(p) + 1) out.push_back(std::string(p).substr(base.size()));
    std::sort(out.begin(), out.end());
    return out;
}

TEST(FolderWalk, ListsFilesNeverFollowsFolderLinksAndStopsAtTheLimit) {
    TempDir dir;
    const std::string top = dir.file("top");
    ASSERT_EQ(mkdir(top.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((top + "/sub").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.file("outside").c_str(), 0755), 0);
    write_file(top + "/a", "a");
    write_file(top + "/sub/b", "b");
    write_file(dir.file("outside") + "/o", "o");
    ASSERT_EQ(symlink("a", (top + "/to_a").c_str()), 0);
    ASSERT_EQ(symlink("../../outside", (top + "/sub/to_outside").c_str()), 0);
    ASSERT_EQ(symlink("..", (top + "/sub/loop").c_str()), 0);
    ASSERT_EQ(symlink("missing", (top + "/dangling").c_str()), 0);
    ASSERT_EQ(mkfifo((top + "/pipe").c_str(), 0644), 0);
    // A name that makes the path too long for a path buffer is left out and counted.
    std::string deep = top + "/sub";
    std::string long_name(200, 'x');
    while (deep.size() < OS_PATH_CAPACITY - 150) {
        deep += "/" + long_name.substr(0, 100);
        ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
    }
    int at = open(deep.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(at, 0);
    int made = openat(at, long_name.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(made, 0);
    close(made);
    close(at);

    struct Case {
        const char* why;
        u8 recursive;
        i64 limit;
        u8 result;
        std::vector<std::string> files;
        i64 left_out;
    };
    const Case cases[] = {
        {"its own files, a link to a file among them", 0, 100, OS_WALK_DONE, {"/a", "/to_a"}, 0},
        {"the tree, never through a link to a folder", 1, 100, OS_WALK_DONE, {"/a", "/sub/b", "/to_a"}, 1},
        {"stops once the list holds the limit", 1, 2, OS_WALK_LIMIT, {"/a", "/to_a"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        OsPathList list = {nullptr, 0, 0, 0};
        i64 left_out = 0;
        EXPECT_EQ(os_list_folder_files(to_str(top), c.recursive, c.limit, &list, &left_out), c.result);
        EXPECT_EQ(walked(list, top), c.files);
        EXPECT_EQ(list.count, (i64)c.files.size());
        EXPECT_EQ(left_out, c.left_out);
        os_path_list_free(&list);
    }
    // What is no folder lists nothing; a link to a folder given itself is followed.
    OsPathList list = {nullptr, 0, 0, 0};
    EXPECT_EQ(os_list_folder_files(to_str(top + "/a"), 1, 100, &list, nullptr), OS_WALK_NOT_FOLDER);
    EXPECT_EQ(os_list_folder_files(to_str(dir.file("missing")), 1, 100, &list, nullptr), OS_WALK_NOT_FOLDER);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(os_list_folder_files(to_str(top + "/sub/to_outside"), 0, 100, &list, nullptr), OS_WALK_DONE);
    EXPECT_EQ(walked(list, top + "/sub/to_outside"), (std::vector<std::string>{"/o"}));
    os_path_list_free(&list);
}

// Another thread's watch on a walk: the count it sees grows with the list,
// and a stop ends the walk before the next file.
TEST(FolderWalk, AWatchFollowsAndStopsTheWalk) {
    TempDir dir;
    for (i32 i = 0; i < 600; i++) write_file(dir.file("f" + std::to_string(i)), "x");
    for (const i64 stop : {0, 1}) {
        i64 found = -1;
        OsWalkWatch watch = {&found, &stop, 0};
        OsPathList list = {nullptr, 0, 0, 0};
        EXPECT_EQ(os_list_folder_files(to_str(dir.path), 0, 1000, &list, nullptr, &watch),
                  stop ? OS_WALK_STOPPED : OS_WALK_DONE);
        EXPECT_EQ(list.count, stop ? 0 : 600);
        EXPECT_EQ(found, stop ? 0 : 512) << "published every 256 files";
        os_path_list_free(&list);
    }
}

// Ordinary Linux folders keep no Windows rules for names; the paths shown are
// the paths themselves.
TEST(FolderCase, NameRulesOfOrdinaryFolders) {
    TempDir dir;
    write_file(dir.file("Sample.txt"), "x");
    EXPECT_EQ(os_folder_name_rules(to_str(dir.path), to_str(std::string("Sample.txt"))), 0);
    char buf[64];
    EXPECT_EQ(os_display_path(to_str(std::string("/home/u/a b/")), buf, (i32)sizeof buf), 12);
    EXPECT_STREQ(buf, "/home/u/a b/");
    // Cut before a whole character: "/é" in 3 bytes does not fit 2 + the 0.
    EXPECT_EQ(os_display_path(to_str(std::string("/\xC3\xA9")), buf, 3), 1);
    EXPECT_STREQ(buf, "/");
}

// FUSE mounts tell their kind only in the mount table: a block-device FUSE
// mount (ntfs-3g, exfat-fuse) or a FUSE type naming NTFS, exFAT or FAT keeps
// Windows' rules; others (sshfs) and other devices' lines do not count.
TEST(FolderCase, FuseMountsWithWindowsRules) {
    const std::string table =
        "26 32 0:24 / /proc rw,relatime - proc proc rw\n"
        "40 32 8:17 / /media/usb rw,relatime shared:1 - fuseblk /dev/sdb1 rw,user_id=0\n"
        "41 32 0:51 / /media/nt rw,relatime - fuse.ntfs-3g /dev/sdc1 rw\n"
        "42 32 0:52 / /media/ssh rw,relatime - fuse.sshfs host: rw\n"
        "43 32 0:53 / /media/ex rw,relatime - fuse.exfat /dev/sdd1 rw\n"
        "44 32 0:5 / /media/vfat rw - vfat /dev/sde1 rw";  // no FUSE: statfs tells those
    struct Case {
        u32 major, minor;
        u8 windows;
    } cases[] = {{8, 17, 1}, {0, 51, 1}, {0, 52, 0}, {0, 53, 1}, {0, 24, 0}, {0, 5, 0}, {8, 1, 0}, {0, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.major) + ":" + std::to_string(c.minor));
        EXPECT_EQ(posix_mount_has_windows_rules(table.data(), (i64)table.size(), c.major, c.minor), c.windows);
    }
}
