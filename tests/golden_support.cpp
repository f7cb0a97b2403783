/*
 * Brings the program's global state to a known starting point for painting and checks a painted
 * bitmap against a stored PNG. A test calls the reset first, sets up its rows and paints, then
 * hands the bitmap to the comparison. The result is a string: empty means a match, or a golden
 * file just written in update mode, and other text is ready to print as the failure.
 */
#include "tests/golden_support.h"

#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/app.h"
#include "os/headless.h"
#include "rename/messages.h"
#include "rename/sort.h"
#include "render/embedded_images.h"
#include "render/font.h"
#include "render/png_write.h"
#include "tests/test_support.h"
#include "ui/editor.h"
#include "ui/elements.h"
#include "ui/ui_state.h"

void load_embedded_assets() {
    // Whole-program tests free the images when they reset the program, so each
    // one is decoded again whenever it is missing.
    if (!icon_sheet.pixels) image_from_png(&icon_sheet, Str{icon_sheet_png_size, (const char*)icon_sheet_png});
    if (!ui_font.glyphs) ui_font = font_from_png(Str{plain_font_png_size, (const char*)plain_font_png}, 1.0f);
    if (!editor_font.glyphs)
        editor_font = font_from_png(Str{outlined_font_png_size, (const char*)outlined_font_png}, -1.0f);
}

// A file that cannot be opened gives an empty string, which is no PNG, so the caller reports it as
// unreadable. Binary mode keeps Windows from translating line ends inside the image data.
static std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string compare_with_golden(const Bitmap* picture, const std::string& name) {
    const std::string path = std::string(TARNWICK_SOURCE_DIR) + "/tests/golden/" + name + ".png";
    const char* update = getenv("TARNWICK_UPDATE_GOLDEN");
    // Just the exact value "1" rewrites the file; "0" or "true" still compares.
    if (update && strcmp(update, "1") == 0) {
        // With an error code the call does not throw; if the folder is not there, the write below
        // reports it.
        std::error_code ec;
        std::filesystem::create_directories(std::string(TARNWICK_SOURCE_DIR) + "/tests/golden", ec);
        if (bitmap_write_png(picture, path.c_str()) != 0) return "cannot write " + path;
        return "";
    }

    std::string bytes = read_bytes(path);
    Bitmap expected;
    memset(&expected, 0, sizeof expected);
    if (image_from_png(&expected, Str{(i64)bytes.size(), bytes.data()}) != PNG_OK) {
        return "cannot read " + path + " (run with TARNWICK_UPDATE_GOLDEN=1 to create it)";
    }
    std::ostringstream out;
    if (expected.width != picture->width || expected.height != picture->height) {
        out << name << ": size " << picture->width << "x" << picture->height << ", golden " << expected.width << "x"
            << expected.height;
    } else {
        // The cast comes before the multiplication, so the product is 64-bit. A first of -1 means
        // no difference yet.
        i64 count = (i64)picture->width * picture->height, differing = 0, first = -1;
        for (i64 i = 0; i < count; i++) {
            // The decoded file is red, green, blue, alpha; the picture blue, green, red, alpha.
            u32 e = expected.pixels[i];
            // Swaps red and blue, keeps green and alpha: 0xff332211 becomes 0xff112233.
            u32 want = (e & 0xff00ff00u) | ((e & 0xffu) << 16) | ((e >> 16) & 0xffu);
            if (want != picture->pixels[i]) {
                if (first < 0) first = i;
                differing++;
            }
        }
        if (differing) {
            u32 e = expected.pixels[first];
            u32 want = (e & 0xff00ff00u) | ((e & 0xffu) << 16) | ((e >> 16) & 0xffu);
            // Pixels lie row by row: at width 750, index 1510 is (10, 2). std::hex comes after the
            // decimal coordinates because it stays in force for both colours.
            out << name << ": " << differing << " pixels differ, first at (" << first % picture->width << ", "
                << first / picture->width << "): 0x" << std::hex << picture->pixels[first] << ", golden 0x" << want;
        }
    }
    os_free(expected.pixels);
    std::string message = out.str();
    if (!message.empty()) {
        std::string dir = std::string(TARNWICK_BINARY_DIR) + "/golden-actual";
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        bitmap_write_png(picture, (dir + "/" + name + ".png").c_str());
        message += " (actual picture in " + dir + ")";
    }
    return message;
}

void reset_for_painting() {
    headless_reset();
    load_embedded_assets();
    app_state_reset();
    search_state_init();
    editor_state_reset();
    reset_entry_list();
    // Messages an earlier test posted (an Apply's summary) would show in the
    // top bar: tests share one process under Wine.
    messages_reset();
    init_element_tree();
    // The scrolled-list test leaves this global at SORT_EXTENSION.
    sort_mode = SORT_ADDED;
}
