// The POSIX services: moves that never replace, existence tests that never
// block, whole-file reading and writing, executable location and the clock.
#include <gtest/gtest.h>

#include <fcntl.h>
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

        EXPECT_EQ(os_move_file(to_str(dir.file("a")), to_str(dir.file("b"))), 1);
        EXPECT_EQ(read_file(dir.file("a")), "alpha\n");
        EXPECT_EQ(read_file(dir.file("b")), "bravo, longer\n");

        EXPECT_EQ(os_move_file(to_str(dir.file("a")), to_str(dir.file("c"))), 0);
        EXPECT_EQ(list_dir(dir.path), (std::vector<std::string>{"b", "c"}));
        EXPECT_EQ(read_file(dir.file("c")), "alpha\n");

        EXPECT_EQ(os_move_file(to_str(dir.file("missing")), to_str(dir.file("d"))), 1);
        EXPECT_EQ(list_dir(dir.path), (std::vector<std::string>{"b", "c"}));
    }
}

TEST(MoveFile, RefusedLinksFailWithoutFallingBackToRename) {
    MoveModeGuard guard(MOVE_NO_LINKS);
    TempDir dir;
    write_file(dir.file("a"), "alpha");
    EXPECT_EQ(os_move_file(to_str(dir.file("a")), to_str(dir.file("c"))), 1);
    EXPECT_EQ(list_dir(dir.path), (std::vector<std::string>{"a"}));
    EXPECT_EQ(read_file(dir.file("a")), "alpha");
}

TEST(MoveFile, RefusesPathsThatDoNotFitOrHoldZeroBytes) {
    TempDir dir;
    write_file(dir.file("a"), "alpha");
    std::string with_zero = dir.file("b");
    with_zero.push_back('\0');
    with_zero += "tail";
    EXPECT_EQ(os_move_file(to_str(dir.file("a")), to_str(with_zero)), 1);
    // A target one byte too long for the buffer; its first 4095 bytes would
    // name a valid file in this folder, so a cut path would "succeed".
    std::string too_long = dir.path + std::string(OS_PATH_CAPACITY - dir.path.size(), 'x');
    ASSERT_EQ(too_long.size(), (size_t)OS_PATH_CAPACITY);
    EXPECT_EQ(os_move_file(to_str(dir.file("a")), to_str(too_long)), 1);
    EXPECT_EQ(os_move_file(to_str(dir.file("a")), Str{0, ""}), 1);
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
    EXPECT_EQ(st.st_mode & 0777, 0644u & ~[] { mode_t m = umask(0); umask(m); return m; }());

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
