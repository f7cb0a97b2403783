// x11_keys.h - X KeySyms to the Windows virtual-key codes the program reads.
//
// Takes plain numbers so that it can be tested without a display.
#pragma once

#include "os/os.h"

// The virtual key of a KeySym, or 0 for keys the program has no code for.
// Letters map to 'A'..'Z' in either case.
u16 x11_vk_from_keysym(u32 keysym);

// The virtual key that the physical key with this (evdev) keycode has on a US
// layout: letters and digits only, else 0. Used when the active layout's KeySym
// is not Latin (Cyrillic, Greek...) so that Ctrl+A/C/V/X/F still work.
u16 x11_vk_from_us_keycode(u32 keycode);
