// win32_threads.cpp - threads of their own for long tasks (os_thread_start)
// on Windows, and os_sleep.
#include "os/win32_layer.h"

// Owned by the caller from os_thread_start until os_thread_wait returns 1, which frees it.
struct OsThread {
    HANDLE handle;
    OsTask task;
    void* context;
};

static DWORD WINAPI thread_main(LPVOID arg) {
    OsThread* t = (OsThread*)arg;
    t->task(t->context, 0);
    return 0;
}

OsThread* os_thread_start(OsTask task, void* context) {
    OsThread* t = (OsThread*)os_alloc_zeroed(sizeof(OsThread));
    if (!t) return nullptr;
    // Filled in before CreateThread, since the new thread may read both fields at once.
    t->task = task;
    t->context = context;
    t->handle = CreateThread(nullptr, 0, thread_main, t, 0, nullptr);
    if (!t->handle) {
        os_free(t);
        return nullptr;
    }
    return t;
}

// Returns 0 on a timeout or failed wait, leaving t valid for another call; after 1, t must not be
// used again.
i32 os_thread_wait(OsThread* t, i32 milliseconds) {
    if (!t) return 1;
    // Negative waits without limit; 0 only polls.
    if (WaitForSingleObject(t->handle, milliseconds < 0 ? INFINITE : (DWORD)milliseconds) != WAIT_OBJECT_0) return 0;
    CloseHandle(t->handle);
    os_free(t);
    return 1;
}

void os_sleep(u32 milliseconds) { Sleep(milliseconds); }
