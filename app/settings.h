// settings.h - the 26-byte "_tarnwick.state" file: beside the program when one
// is there, otherwise in the config folder (settings.cpp says more).
#pragma once

#include "os/os.h"

enum { SETTINGS_FILE_SIZE = 26 };

// 1 when the executable's name holds PORTABLE: the settings file is neither
// read nor written.
extern u8 portable_mode;

void settings_load();  // once at start-up; does nothing in portable mode
void settings_save();  // does nothing in portable mode
// Writes the file when an action set settings_changed, and clears it. Called
// once each event and each frame are handled, so the file is on disk by then.
void settings_save_if_changed();
