// unicode.h - letter case, normalization and matching of UTF-8 text by the
// Unicode Character Database, without a locale (both builds give the same
// text), allocating nothing.
//
// The tables come from Debian's unicode-data at build time
// (tools/gen_unicode.py). Invalid bytes (base/utf8.h) pass through every text
// function as themselves.
//
// The text functions share one contract: they read n bytes at in, write at
// most cap bytes to out, and return the length of the whole result, which may
// be more than cap (then out holds only its start: call again with room for
// the returned length). out and in must not overlap. A result is never longer
// than UNICODE_GROWTH * n bytes.
#pragma once

#include "base/types.h"

enum : i32 {
    UNICODE_GROWTH = 3,             // see above
    UNICODE_MAX_DECOMPOSITION = 4,  // codes in one character's canonical decomposition
    UNICODE_MAX_MAPPING = 3,        // codes in one character's full case mapping
};

// Which mapping: the codes of the case functions below.
enum : u8 {
    UNICODE_UPPER = 0,
    UNICODE_LOWER = 1,
    UNICODE_TITLE = 2,
    UNICODE_FOLD = 3,
};

// How a folder compares names, the order of os_folder_folds_case's answers.
enum : u8 {
    UNICODE_MATCH_EXACT = 0,  // byte for byte
    // Each UTF-16 unit by its simple upper case, no normalization: NTFS,
    // exFAT, FAT (what Windows does), CIFS. Characters beyond the Basic
    // Multilingual Plane stay themselves.
    UNICODE_MATCH_UPPER = 1,
    // Canonical decomposition, full case folding, decomposition again
    // (Linux's casefold of ext4 and f2fs, close to HFS+).
    UNICODE_MATCH_FOLD = 2,
};

// Simple (one to one) mapping of a code: the code itself when it has none.
u32 unicode_simple_case(u32 code, u8 kind);
// Full mapping (SpecialCasing, CaseFolding's full lines) into out; returns the
// number of codes (1 to UNICODE_MAX_MAPPING). No context: final sigma is a
// rule of utf8_case.
i32 unicode_full_case(u32 code, u8 kind, u32* out);
bool unicode_is_cased(u32 code);
bool unicode_is_case_ignorable(u32 code);
bool unicode_is_nonspacing_mark(u32 code);  // general category Mn
u8 unicode_combining_class(u32 code);
// Full canonical decomposition into out (up to UNICODE_MAX_DECOMPOSITION
// codes, Hangul syllables included); returns the count, 1 for a code that
// does not decompose.
i32 unicode_decompose(u32 code, u32* out);
// The primary composite of two codes, or 0.
u32 unicode_compose(u32 first, u32 second);

// Where Title Case starts a word and Ctrl moves stop: tab, space and
// !(),+-.;[]_ (apostrophes are not: "O'neil").
bool unicode_word_separator(u8 c);

// Upper, lower case or case fold of the text (UNICODE_UPPER, _LOWER, _FOLD),
// by full mappings: "straße" gives "STRASSE". A capital sigma becomes final
// sigma at the end of a word (a word separator ends one, so "ΟΔΟΣ.TXT"
// lowers to "οδος.txt"). When offsets is not null, offsets[i] receives the
// output position of input byte i for every character start i and for i = n
// (offsets holds n + 1 numbers; the other entries are left alone).
i64 utf8_case(const char* in, i64 n, u8 kind, char* out, i64 cap, i32* offsets);
// Title Case: in each word (separated by unicode_word_separator) the first
// cased letter takes its title case ("ǆemal" gives "ǅemal", "école" gives
// "École") and the later ones their lower case. A digit before the first
// cased letter ends the chance ("3d" stays), an apostrophe does not start a
// word ("o'NEIL" gives "O'neil"). offsets as for utf8_case.
i64 utf8_title_case(const char* in, i64 n, char* out, i64 cap, i32* offsets);

// Normalization Form C (canonical decomposition, then composition) and D.
i64 utf8_nfc(const char* in, i64 n, char* out, i64 cap);
i64 utf8_nfd(const char* in, i64 n, char* out, i64 cap);
// True when the text is in NFC already (a quick walk; most names are).
bool utf8_is_nfc(const char* in, i64 n);
// Removes accents: decomposes, drops the nonspacing marks and spells the
// letters that do not decompose by their base letters ("crème brûlée" gives
// "creme brulee", "ø" "o", "ł" "l", "ß" "ss", "æ" "ae"); the rest is
// recomposed (NFC), so a Hangul syllable or a kana with its voicing mark stays whole.
i64 utf8_remove_accents(const char* in, i64 n, char* out, i64 cap);

// The text as a folder of the given rule (UNICODE_MATCH_) compares it: two
// names are one name there when their keys are equal.
i64 utf8_match_key(const char* in, i64 n, u8 rule, char* out, i64 cap);
// A key that every rule's equal names share, and so do names equal after NFC
// (with or without case folding): the clash and look-alike checks hash it to
// find candidates. Each character becomes its simple upper case, then its full
// case fold, decomposed, each code simple-folded (tools/gen_unicode.py checks
// the promise). Up to 4 * UNICODE_MAX_MAPPING * UNICODE_MAX_DECOMPOSITION
// bytes a character.
i64 utf8_loose_key(const char* in, i64 n, char* out, i64 cap);

// Natural order of names: runs of ASCII digits by their value, everything
// else by its simple case fold, and names equal so far by their bytes, so the
// order is total. Writes a sort key to out (the bytes, compared with memcmp,
// give the order): at most 5 * n + 1 bytes; returns its length (same
// contract as above).
i64 utf8_natural_key(const char* in, i64 n, char* out, i64 cap);
// Bytes [from, from + cap) of that key, fewer where the key ends first;
// returns how many it wrote. The sort takes a few bytes of each name's key at
// a time instead of keeping whole keys.
i64 utf8_natural_key_part(const char* in, i64 n, i64 from, char* out, i64 cap);
// < 0, 0 or > 0 as the natural keys of a and b compare, without building them.
int utf8_natural_compare(const char* a, i64 na, const char* b, i64 nb);
