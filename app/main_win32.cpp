// main_win32.cpp - the Windows program entry. The instance handle and the
// command line are not used; the exit status is app_main's.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "app/app.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return app_main(); }
