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
// The same for the rows listed only (those a preview shows).
void file_data_load_rows(bool exif, const i32* rows, i32 count);
// How many rows file_data_load would look at; makes room for every row's
// record, so that file_data_load_watched may run on another thread.
i32 file_data_to_read(bool exif);
// file_data_load on a thread of its own while the rows do not change (the
// window may paint them, reading what file_data_of publishes): in steps of
// rows, counting the files read in *watch->found, stopping between two
// steps when *watch->stop is set. The files read so far keep their data.
void file_data_load_watched(bool exif, OsWalkWatch* watch);
// Each step of file_data_load_watched goes through this first, with the
// files read so far (tests hold or slow it).
typedef void (*FileDataStep)(i64 read);
extern FileDataStep file_data_step;
// Looks again at the size and time of every file looked at before (on the
// worker threads) and forgets what a file that changed or went said.
void file_data_recheck();
// What row `id`'s file said, or null when it was not looked at (with exif
// set: when its EXIF block was not looked for).
const FileFacts* file_data_of(i32 id, bool exif = false);
void file_data_clear();
// The local calendar time of a moment (seconds since 1970 UTC plus the offset).
CivilTime civil_from_seconds(i64 seconds);
