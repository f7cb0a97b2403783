// x11_keys.cpp - KeySym to virtual-key translation for the X11 backend.
#include "os/x11_keys.h"

#include <X11/keysym.h>

// Turns X key identities into the Windows key codes carried by key events, using range arithmetic
// for runs of consecutive KeySyms and a switch for the rest. The second function works from the
// key's position instead of its symbol. x11_key_of in os/x11_window.cpp calls this one first and
// tries the other only when the result is 0. Neither keeps any state, so the result depends on the
// argument alone.
u16 x11_vk_from_keysym(u32 keysym) {
    if (keysym >= XK_a && keysym <= XK_z) return (u16)(OS_KEY_A + (keysym - XK_a));
    if (keysym >= XK_A && keysym <= XK_Z) return (u16)(OS_KEY_A + (keysym - XK_A));
    if (keysym >= XK_0 && keysym <= XK_9) return (u16)(OS_KEY_0 + (keysym - XK_0));
    // Relies on the function key KeySyms being consecutive: XK_F5 is XK_F1 + 4 and gives OS_KEY_F1
    // + 4.
    if (keysym >= XK_F1 && keysym <= XK_F24) return (u16)(OS_KEY_F1 + (keysym - XK_F1));
    // Keypad digits get codes of their own, apart from the main row: XK_KP_7 gives 96 + 7 = 103.
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9) return (u16)(96 + (keysym - XK_KP_0));
    switch (keysym) {
    case XK_BackSpace:
        return OS_KEY_BACKSPACE;
    case XK_Tab:
    // Shift+Tab commonly arrives as this KeySym; it is still the Tab key.
    case XK_ISO_Left_Tab:
        return OS_KEY_TAB;
    case XK_Return:
    case XK_KP_Enter:
        return OS_KEY_ENTER;
    case XK_Shift_L:
    case XK_Shift_R:
        return OS_KEY_SHIFT;
    case XK_Control_L:
    case XK_Control_R:
        return OS_KEY_CONTROL;
    case XK_Alt_L:
    case XK_Alt_R:
    case XK_Meta_L:
    case XK_Meta_R:
        return OS_KEY_ALT;
    case XK_ISO_Level3_Shift:
        return OS_KEY_ALT;  // AltGr is Ctrl+Alt on Windows; Alt is enough here
    case XK_Pause:
        return 19;
    case XK_Caps_Lock:
        return 20;
    case XK_Escape:
        return OS_KEY_ESCAPE;
    case XK_space:
    case XK_KP_Space:
        return 32;
    case XK_Prior:
    case XK_KP_Prior:
        return OS_KEY_PAGE_UP;
    case XK_Next:
    case XK_KP_Next:
        return OS_KEY_PAGE_DOWN;
    case XK_End:
    case XK_KP_End:
        return OS_KEY_END;
    case XK_Home:
    case XK_KP_Home:
        return OS_KEY_HOME;
    case XK_Left:
    case XK_KP_Left:
        return OS_KEY_LEFT;
    case XK_Up:
    case XK_KP_Up:
        return OS_KEY_UP;
    case XK_Right:
    case XK_KP_Right:
        return OS_KEY_RIGHT;
    case XK_Down:
    case XK_KP_Down:
        return OS_KEY_DOWN;
    case XK_Print:
        return 44;
    case XK_Insert:
    case XK_KP_Insert:
        return OS_KEY_INSERT;
    case XK_Delete:
    case XK_KP_Delete:
        return OS_KEY_DELETE;
    case XK_Super_L:
        return 91;
    case XK_Super_R:
        return 92;
    case XK_Menu:
        return 93;
    case XK_KP_Multiply:
        return 106;
    case XK_KP_Add:
        return 107;
    case XK_KP_Subtract:
        return 109;
    case XK_KP_Decimal:
        return 110;
    case XK_KP_Divide:
        return 111;
    case XK_Num_Lock:
        return 144;
    case XK_Scroll_Lock:
        return 145;
    // From here on the unshifted and shifted symbols of a US key share one code, so the result
    // names the key and not the character typed.
    case XK_semicolon:
    case XK_colon:
        return 186;
    case XK_equal:
    case XK_plus:
        return 187;
    case XK_comma:
    case XK_less:
        return 188;
    case XK_minus:
    case XK_underscore:
        return 189;
    case XK_period:
    case XK_greater:
        return 190;
    case XK_slash:
    case XK_question:
        return 191;
    case XK_grave:
    case XK_asciitilde:
        return 192;
    case XK_bracketleft:
    case XK_braceleft:
        return 219;
    case XK_backslash:
    case XK_bar:
        return 220;
    case XK_bracketright:
    case XK_braceright:
        return 221;
    case XK_apostrophe:
    case XK_quotedbl:
        return 222;
    }
    // When the keycode lookup gives 0 as well, x11_key_press sends no key event but still delivers
    // any typed text.
    return 0;
}

// The table characters serve directly as key codes. Keycode 54 gives bottom[2], 'C', so Ctrl with
// that key types character 3 on a Cyrillic layout too.
u16 x11_vk_from_us_keycode(u32 keycode) {
    // Rows of a US keyboard as evdev keycodes (+8, the X server's offset).
    static const char digits[] = "1234567890";  // keycodes 10..19
    static const char top[] = "QWERTYUIOP";     // 24..33
    static const char home[] = "ASDFGHJKL";     // 38..46
    static const char bottom[] = "ZXCVBNM";     // 52..58
    // Each range must match its string's length, or the index reaches the terminator or beyond.
    // Keycode 19 gives digits[9], '0'.
    if (keycode >= 10 && keycode <= 19) return (u16)digits[keycode - 10];
    if (keycode >= 24 && keycode <= 33) return (u16)top[keycode - 24];
    if (keycode >= 38 && keycode <= 46) return (u16)home[keycode - 38];
    if (keycode >= 52 && keycode <= 58) return (u16)bottom[keycode - 52];
    return 0;
}
