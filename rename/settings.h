// settings.h - the 26-byte "_tarnwick.state" file next to the executable.
#pragma once

#include "os/os.h"

enum { SETTINGS_FILE_SIZE = 26 };

void settings_load();  // once at start-up; does nothing in portable mode
void settings_save();  // after every change of a remembered value; does nothing in portable mode
