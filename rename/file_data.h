// file_data.h - what the fill template reads from the rows' files: size,
// modification time, EXIF date taken and camera model.
//
// Each row's file is looked at once (never through a link, never a FIFO),
// on the worker threads, and what it said is kept by row id until the names
// on disk change (an Apply), the file changes (file_data_recheck, when the
// fill line opens) or the list is reset.
#pragma once

#include "rename/template.h"

enum { FILE_DATA_FIRST_READ = 16 * 1024 };

// Looks at the files of the rows with selections that have not been looked
// at (exif: the EXIF block as well).
void file_data_load(bool exif);
// Looks again at the size and time of every file looked at before (on the
// worker threads) and forgets what a file that changed or went said.
void file_data_recheck();
// What row `id`'s file said, or null when it was not looked at.
const FileFacts* file_data_of(i32 id);
void file_data_clear();
// The local calendar time of a moment (seconds since 1970 UTC plus the offset).
CivilTime civil_from_seconds(i64 seconds);
