// ascii.h - the one letter-case fold of the program.
//
// Sorting, the duplicate check and the row hashes all treat 'A'-'Z' as
// 'a'-'z' and every other byte as itself (non-ASCII letters are not folded).
#pragma once

#include "base/types.h"

inline char fold_byte(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c + 0x20) : c; }
