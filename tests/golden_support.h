// golden_support.h - the embedded fonts for tests, and whole-window pixel
// comparisons against PNG files under tests/golden/.
//
// With TARNWICK_UPDATE_GOLDEN=1 in the environment the comparison rewrites the
// file from the picture instead (look at every rewritten image before
// committing it). A mismatch leaves the actual picture in
// <build>/golden-actual/<name>.png.
#pragma once

#include <string>

#include "os/os.h"

// Decodes icon_sheet, ui_font and editor_font from the embedded images, each
// when it is not there.
void load_embedded_assets();

// A fresh program state to paint from: headless backend, shared state, editor,
// an empty list sorted by "Added", the element tree and the fonts.
void reset_for_painting();

// Empty when the bitmap matches tests/golden/<name>.png pixel for pixel,
// otherwise a description of the difference.
std::string compare_with_golden(const Bitmap* picture, const std::string& name);
