// names.h - rules of a file name that every layer follows: where its
// extension starts (the extension lock, the mouse, the keys, F8, the sort by
// type and the painters), and the characters no typed name may hold.
#pragma once

#include "base/types.h"

// Offset of the '.' that starts the extension (the last dot of the name), or
// the name's length when it has none. A name whose only dot is its first
// character (".bashrc") is a hidden file without an extension, as file
// managers show it; ".config.json" has the extension ".json".
inline i64 name_extension_start(Str name) {
    for (i64 i = name.len - 1; i > 0; i--)
        if (name.data[i] == '.') return i;
    return name.len;
}

// The characters no typed name may hold: '/' and those Windows refuses
// ("*:<>?\|). Control characters are refused besides, by the callers.
inline bool name_char_refused(u32 c) {
    switch (c) {
    case '"':
    case '*':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '\\':
    case '|':
        return true;
    default:
        return false;
    }
}
