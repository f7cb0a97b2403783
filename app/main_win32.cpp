// main_win32.cpp - the Windows program entry: the command line in UTF-8, then
// start-up and the main loop; the exit status is app_main's.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <shellapi.h>

#include "app/app.h"
#include "app/command_line.h"

// A program of the window subsystem starts without standard handles when run
// from a console; borrow the console it was started from, so --help and the
// messages reach it. Redirected handles (a pipe, a file) are kept.
static void attach_parent_console() {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out != nullptr && out != INVALID_HANDLE_VALUE) return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE) return;
    SetStdHandle(STD_OUTPUT_HANDLE, console);
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (err == nullptr || err == INVALID_HANDLE_VALUE) SetStdHandle(STD_ERROR_HANDLE, console);
}

// Each argument in UTF-8 (an argument with no exact UTF-8 form, an unpaired
// surrogate, becomes an empty one: it could only name some other file).
static char** utf8_arguments(int* count) {
    *count = 0;
    int n = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
    if (!wide || n <= 0) return nullptr;
    char** argv = (char**)os_alloc_zeroed((u32)(n + 1) * sizeof(char*));
    for (int i = 0; argv && i < n; i++) {
        int bytes = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide[i], -1, nullptr, 0, nullptr, nullptr);
        argv[i] = (char*)os_alloc(bytes > 0 ? (u32)bytes : 1);
        if (!argv[i]) continue;
        argv[i][0] = 0;
        if (bytes > 0)
            WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide[i], -1, argv[i], bytes, nullptr, nullptr);
    }
    LocalFree(wide);
    if (argv) *count = n;
    return argv;
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    attach_parent_console();
    int argc = 0;
    char** argv = utf8_arguments(&argc);
    // Explorer hands a "Send to" selection over on the command line, which
    // Windows keeps below 32,767 characters: start-up says when it is near.
    command_line_system_length = (i64)wcslen(GetCommandLineW());
    i32 status = app_main(argc, (const char* const*)argv);
    for (int i = 0; argv && i < argc; i++)
        if (argv[i]) os_free(argv[i]);
    if (argv) os_free(argv);
    return status;
}
