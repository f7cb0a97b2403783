// png_write.h - saving a pixel buffer as a PNG file (screenshots, golden images).
#pragma once

#include "os/os.h"

// Writes the bitmap, read as blue, green, red, alpha bytes, as an RGBA PNG file.
// Replaces the file at path. 0 on success, 1 when encoding fails, 2 when the
// file cannot be written.
i32 bitmap_write_png(const Bitmap* bitmap, const char* path);
