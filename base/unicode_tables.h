// unicode_tables.h - the generated tables behind base/unicode.h (written at
// build time by tools/gen_unicode.py from Debian's unicode-data). Read them
// only through base/unicode.h.
#pragma once

#include "base/types.h"

enum : u8 {
    UNICODE_F_CASED = 0x01,
    UNICODE_F_CASE_IGNORABLE = 0x02,
    UNICODE_F_NONSPACING = 0x04,  // general category Mn
    UNICODE_F_DECOMPOSES = 0x08,  // has a canonical decomposition
    UNICODE_F_SPECIAL = 0x10,     // a full mapping differs from the simple one
    UNICODE_F_NFC_NO = 0x20,      // never in NFC text
    UNICODE_F_NFC_MAYBE = 0x40,   // may compose with what comes before it
    UNICODE_F_LOOSE_LONG = 0x80,  // its loose key (utf8_loose_key) is not its simple fold
};

struct UnicodeRecord {
    i32 delta[4];  // simple upper, lower, title, fold: the mapped code less the code
    u8 flags;
    u8 combining_class;
};

struct UnicodeSpecial {
    u32 code;
    u8 len[4];      // upper, lower, title, fold
    u32 map[4][3];  // the full mappings
};

struct UnicodeDecomposition {
    u32 code;
    u16 at;  // first code in unicode_decomposition_pool
    u16 len;
};

struct UnicodeComposition {
    u32 first, second, composite;
};

extern const u16 unicode_stage1[];
extern const u16 unicode_stage2[];
extern const u16 unicode_stage3[];
extern const UnicodeRecord unicode_records[];
extern const UnicodeSpecial unicode_specials[];
extern const i32 unicode_special_count;
extern const UnicodeDecomposition unicode_decompositions[];
extern const i32 unicode_decomposition_count;
extern const u32 unicode_decomposition_pool[];
extern const UnicodeComposition unicode_compositions[];
extern const i32 unicode_composition_count;
