// exif.h - a small, bounded reader of the EXIF block of JPEG and TIFF files:
// the date the picture was taken and the camera model, nothing else.
//
// It reads only the bytes it is given (the program hands it the start of the
// file, at most EXIF_READ_LIMIT bytes), checks every offset against them and
// follows at most EXIF_IFD_LIMIT entries per folder of tags.
#pragma once

#include "rename/template.h"

enum { EXIF_READ_LIMIT = 128 * 1024, EXIF_IFD_LIMIT = 512 };

// Why there is no date (ExifInfo::reason).
enum : u8 {
    EXIF_OK = 0,
    EXIF_NOT_IMAGE = 1,  // neither a JPEG nor a TIFF file
    EXIF_NONE = 2,       // a JPEG without an EXIF block
    EXIF_DAMAGED = 3,    // offsets or lengths that do not fit
    EXIF_NO_DATE = 4,    // EXIF, but no date taken in it
    EXIF_CUT = 5,        // the block goes on past the bytes given (ExifInfo::need says how far)
    EXIF_TOO_FAR = 6,    // the block lies beyond the first EXIF_READ_LIMIT bytes
};

struct ExifInfo {
    u8 reason;
    u8 has_date;
    u8 has_model;
    CivilTime date;  // DateTimeOriginal, else DateTimeDigitized
    char model[64];
    i32 model_len;
    u32 need;  // EXIF_CUT: the bytes from the start that would hold the block
};

// Reads what it can from the first `size` bytes of a file.
void exif_read(const u8* data, i64 size, ExifInfo* out);
// What the reason says, for the top bar ("no EXIF block", ...).
const char* exif_reason_text(u8 reason);
