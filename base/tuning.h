// tuning.h - the switches of the speed code, in one record.
//
// The program runs with the defaults. Tests change a field to reach a path
// that a short list or this file system would never take (a sort in pieces,
// a duplicate check in sets, the plain painting order, the fallback file
// moves) and compare it with the usual one; they put `tuning = Tuning{}`
// back when they are done. Fields are read, never written, by the program.
#pragma once

#include "base/types.h"

enum : u8 {
    MOVE_NORMAL = 0,
    MOVE_NO_RENAME_FLAG = 1,   // POSIX: renameat2 acts as if the flag were refused (EINVAL)
    MOVE_NO_LINKS = 2,         // as 1, and link() is refused too (EPERM, as on FAT)
    MOVE_NO_FIRST_UNLINK = 3,  // as 1, and removing the old name after the link fails
    MOVE_NO_UNLINK = 4,        // as 3, and removing the new link again fails too
};

struct Tuning {
    // Painting. paint_every_fill: paint in the plain order (the whole
    // background, each editor column's fill under its row bands) instead of
    // skipping fills that are painted over; the pixels are the same.
    bool paint_every_fill = false;
    // A large dirty rectangle is painted in bands of lines on the worker
    // threads. 0 chooses the number by the rectangle's size.
    i32 paint_band_count = 0;

    // Sorting: a long list's keys are taken and ranked in pieces of this many
    // rows on the worker threads.
    i32 sort_piece_rows = 4096;

    // Duplicate check: a long list's rows are split by hash into this many
    // sets checked side by side (2, 4 or 8). 0 chooses by the list's length
    // and the worker threads.
    i32 duplicate_check_sets = 0;

    // A drop's paths are looked at in steps of this many, on the worker
    // threads; the look may stop between two steps. The fill template's file
    // data is read in steps of as many rows.
    i32 look_step_paths = 16384;
    i32 file_data_step_rows = 2048;

    // File moves (POSIX services): MOVE_NORMAL, or a refusal to act out so
    // that the link-and-unlink fallback runs. The Win32 move has no fallback.
    u8 move_fallback = MOVE_NORMAL;

    // Apply: from this many files on, the listings of the existing-file
    // check and the journal's batch are made on a thread of their own while
    // the workers look at every file to be moved, and the folders are synced
    // on one while they look at every new name.
    i32 apply_beside_from = 2048;

    // CRC-32C by its table even where the processor has an instruction for it.
    bool crc_by_table = false;
};

inline Tuning tuning;
