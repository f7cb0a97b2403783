// KeySym and keycode translation of the X11 backend into virtual-key codes.
// KeySyms are given as the numbers of the X protocol's KeySym encoding.
#include <gtest/gtest.h>

#include "os/x11_keys.h"

TEST(X11Keys, KeySymsMapToVirtualKeys) {
    struct Case {
        u32 keysym;
        u16 vk;
    };
    const Case cases[] = {
        {0x0061, 'A'},
        {0x007A, 'Z'},
        {0x0041, 'A'},
        {0x005A, 'Z'},  // a z A Z
        {0x0030, '0'},
        {0x0039, '9'},  // 0 9
        {0xFF08, OS_KEY_BACKSPACE},
        {0xFF09, OS_KEY_TAB},
        {0xFE20, OS_KEY_TAB},  // ISO_Left_Tab
        {0xFF0D, OS_KEY_ENTER},
        {0xFF8D, OS_KEY_ENTER},  // Return, KP_Enter
        {0xFFE1, OS_KEY_SHIFT},
        {0xFFE2, OS_KEY_SHIFT},
        {0xFFE3, OS_KEY_CONTROL},
        {0xFFE4, OS_KEY_CONTROL},
        {0xFFE9, OS_KEY_ALT},
        {0xFFEA, OS_KEY_ALT},
        {0xFE03, OS_KEY_ALT},  // Alt_L, Alt_R, AltGr
        {0xFF1B, OS_KEY_ESCAPE},
        {0xFF55, OS_KEY_PAGE_UP},
        {0xFF56, OS_KEY_PAGE_DOWN},  // Prior, Next
        {0xFF57, OS_KEY_END},
        {0xFF50, OS_KEY_HOME},
        {0xFF51, OS_KEY_LEFT},
        {0xFF52, OS_KEY_UP},
        {0xFF53, OS_KEY_RIGHT},
        {0xFF54, OS_KEY_DOWN},
        {0xFFFF, OS_KEY_DELETE},
        {0xFF9F, OS_KEY_DELETE},  // Delete, KP_Delete
        {0xFF63, OS_KEY_INSERT},
        {0xFF9E, OS_KEY_INSERT},  // Insert, KP_Insert
        {0xFF95, OS_KEY_HOME},
        {0xFF9C, OS_KEY_END},  // keypad without Num Lock
        {0xFFBE, OS_KEY_F1},
        {0xFFC8, OS_KEY_F11},
        {0xFFC9, OS_KEY_F12},
        {0x0020, 32},  // space
        {0x06C1, 0},
        {0x07E1, 0},      // Cyrillic a, Greek alpha
        {0x00E9, 0},      // eacute
        {0x1008FF11, 0},  // a media key
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keysym);
        EXPECT_EQ(x11_vk_from_keysym(c.keysym), c.vk);
    }
}

TEST(X11Keys, UsKeycodePositionsGiveLettersAndDigits) {
    // evdev keycodes as the X server numbers them.
    struct Case {
        u32 keycode;
        u16 vk;
    };
    const Case cases[] = {
        {38, 'A'}, {54, 'C'}, {55, 'V'}, {53, 'X'}, {41, 'F'},  // the shortcuts the program uses
        {24, 'Q'}, {33, 'P'}, {46, 'L'}, {52, 'Z'}, {58, 'M'}, {10, '1'}, {19, '0'},
        {9, 0},    {22, 0},   {36, 0},   {47, 0},   {59, 0},   {255, 0},  // Escape, BackSpace, Return, ';', ','
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keycode);
        EXPECT_EQ(x11_vk_from_us_keycode(c.keycode), c.vk);
    }
}
