// An Apply of thousands of files killed (SIGKILL; TerminateProcess on
// Windows) while it runs.
//
// A child process (forked on POSIX; on Windows this program started again)
// runs the real apply_changes on 5,000 files (1,000 on Windows) whose new
// names shift every file onto its neighbour's name, so that the second pass
// depends on the first. The parent watches the folder and kills the child as
// soon as a row chosen at random has reached (or, in the second pass, left)
// its temporary name, then checks the folder: every file must still be there
// exactly once, with its contents, under its old name, its temporary name or
// its new name, and nothing else may be in the folder.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#ifdef _WIN32
#include "os/win32_layer.h"
#else
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <random>
#include <set>

#include "rename/apply.h"
#include "tests/test_support.h"

namespace {

#ifdef _WIN32
// Under Wine every look-up of a name that is not there reads the whole folder
// (names are matched without case), so the run grows with the square of the
// count: 5,000 files take minutes there.
const int FILE_COUNT = 1000;
#else
const int FILE_COUNT = 5000;
#endif

std::string old_name(int k) {
    char buf[32];
    snprintf(buf, sizeof buf, "f%05d", k);
    return buf;
}
std::string new_name(int k) { return old_name(k + 1); }  // f00000 -> f00001, ..., f04999 -> f05000
std::string temp_name(int row) { return "__TWK__TEMP__" + std::to_string(row); }
std::string contents(int k) { return "contents of " + old_name(k); }

// Drops the files and sets every new name. Row k holds file k.
bool drop_and_name(const std::string& dir) {
    reset_entry_list();
    std::vector<std::string> paths;
    for (int k = 0; k < FILE_COUNT; k++) paths.push_back(dir + old_name(k));
    drop_files(paths);
    if (entry_list.count != FILE_COUNT) return false;
    for (int k = 0; k < FILE_COUNT; k++) set_new_name(k, new_name(k));
    return true;
}

void prepare(const std::string& dir) {
    for (int k = 0; k < FILE_COUNT; k++) write_file(dir + old_name(k), contents(k));
    ASSERT_TRUE(drop_and_name(dir));
}

#ifdef _WIN32
// Windows has no fork: the child is this program started again with the
// folder in its environment. It runs the Apply here, during start-up and
// before the test framework, and ends.
const wchar_t* const CHILD_FOLDER = L"TARNWICK_INTERRUPTED_APPLY_FOLDER";
const DWORD KILLED = 0xdead;

int run_apply_child_if_asked() {
    const wchar_t* dir = _wgetenv(CHILD_FOLDER);
    if (!dir) return 0;
    if (!drop_and_name(std::filesystem::path(dir).u8string())) ExitProcess(3);
    apply_changes();
    ExitProcess(0);
}
const int apply_child = run_apply_child_if_asked();

struct Child {
    HANDLE process = nullptr;
};
bool child_start(const std::string& dir, Child* c) {
    static wchar_t exe[32768];
    DWORD n = GetModuleFileNameW(nullptr, exe, 32768);
    if (n == 0 || n >= 32768) return false;
    SetEnvironmentVariableW(CHILD_FOLDER, std::filesystem::u8path(dir).wstring().c_str());
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    BOOL ok = CreateProcessW(exe, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
    SetEnvironmentVariableW(CHILD_FOLDER, nullptr);
    if (!ok) return false;
    CloseHandle(pi.hThread);
    c->process = pi.hProcess;
    return true;
}
bool child_running(Child* c) { return WaitForSingleObject(c->process, 0) == WAIT_TIMEOUT; }
void child_kill(Child* c) { TerminateProcess(c->process, KILLED); }
// Waits for the end; killed tells whether the kill ended it, ok whether it ran to the end.
void child_wait(Child* c, bool* killed, bool* ok) {
    WaitForSingleObject(c->process, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(c->process, &code);
    CloseHandle(c->process);
    *killed = code == KILLED;
    *ok = code == 0;
}
#else
struct Child {
    pid_t pid = 0;
    int status = 0;
    bool ended = false;
};
bool child_start(const std::string&, Child* c) {
    c->pid = fork();
    if (c->pid == 0) {
        apply_changes();
        _exit(0);
    }
    return c->pid > 0;
}
bool child_running(Child* c) {
    if (!c->ended && waitpid(c->pid, &c->status, WNOHANG) == c->pid) c->ended = true;
    return !c->ended;
}
void child_kill(Child* c) { kill(c->pid, SIGKILL); }
void child_wait(Child* c, bool* killed, bool* ok) {
    if (!c->ended && waitpid(c->pid, &c->status, 0) == c->pid) c->ended = true;
    *killed = c->ended && WIFSIGNALED(c->status) && WTERMSIG(c->status) == SIGKILL;
    *ok = c->ended && WIFEXITED(c->status) && WEXITSTATUS(c->status) == 0;
}
#endif

struct Outcome {
    bool killed = false;  // the kill arrived before the child finished
    int at_old = 0, at_temp = 0, at_new = 0;
};

// Runs apply_changes in a child and kills it once row `row` has reached its
// temporary name (first pass), or once it has left it again (second pass).
Outcome run_killed_apply(const std::string& dir, int row, bool in_second_pass) {
    Outcome out;
    std::string watched = dir + temp_name(row);
    Child child;
    if (!child_start(dir, &child)) {
        ADD_FAILURE() << "cannot start the Apply child";
        return out;
    }
    // Watch the folder while the child runs; the kill follows the sighting at once.
    bool seen = false;
    while (child_running(&child)) {
        bool now = path_exists(watched);
        if (now) seen = true;
        if (seen && (!in_second_pass || !now)) {
            child_kill(&child);
            break;
        }
    }
    bool ok = false;
    child_wait(&child, &out.killed, &ok);
    if (!out.killed) {
        EXPECT_TRUE(ok) << "the Apply child failed";
    }
    return out;
}

// Every file once, with its contents, under one of its three names.
void check_folder(const std::string& dir, Outcome* out) {
    std::set<int> seen;
    for (const std::string& name : list_dir(dir)) {
        std::string text = read_file(dir + name);
        int k = -1;
        if (text.rfind("contents of f", 0) == 0) k = atoi(text.c_str() + 13);
        ASSERT_TRUE(k >= 0 && k < FILE_COUNT && text == contents(k)) << name << " holds '" << text << "'";
        ASSERT_TRUE(seen.insert(k).second) << "two files hold the contents of " << old_name(k);
        if (name == old_name(k)) out->at_old++;
        else if (name == temp_name(k)) out->at_temp++;
        else if (name == new_name(k)) out->at_new++;
        else FAIL() << old_name(k) << " ended up as " << name;
    }
    EXPECT_EQ((int)seen.size(), FILE_COUNT) << "files are missing";
}

TEST(InterruptedApply, KillDuringApplyOfThousandsOfFilesLosesNothing) {
    unsigned seed = (unsigned)time(nullptr);
    std::mt19937 random(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    // Two kills in each pass, at rows chosen at random.
    int inside = 0;
    for (int trial = 0; trial < 4; trial++) {
        TempDir d;
        prepare(d.path);
        int row = std::uniform_int_distribution<int>(0, FILE_COUNT - 50)(random);
        bool second = trial >= 2;
        Outcome o = run_killed_apply(d.path, row, second);
        check_folder(d.path, &o);
        if (HasFatalFailure()) return;
        printf("killed in the %s pass at row %d: %d files under the old name, %d under the temporary name, "
               "%d under the new name\n",
               second ? "second" : "first", row, o.at_old, o.at_temp, o.at_new);
        if (o.killed && o.at_new < FILE_COUNT) inside++;
        // What the kill interrupted is visible in the folder.
        if (o.killed && !second) {
            EXPECT_GT(o.at_temp, 0);
        }
        if (o.killed && second) {
            EXPECT_GT(o.at_new, 0);
        }
    }
    // A child that finished before the kill tells nothing; it may happen once.
    EXPECT_GE(inside, 3);
    reset_entry_list();
}

}  // namespace
