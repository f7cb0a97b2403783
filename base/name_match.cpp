// name_match.cpp - wildcards and the file manager's order of names.
#include "base/name_match.h"

#include "base/ascii.h"
#include "base/utf8.h"

bool has_wildcard(Str text) {
    for (i64 i = 0; i < text.len; i++)
        if (text.data[i] == '*' || text.data[i] == '?') return true;
    return false;
}

// One character at p of text (1 for an invalid byte or a cut sequence).
static i64 char_length(Str text, i64 at) {
    u32 code = 0;
    i32 n = utf8_next(text.data, text.len, at, &code);
    return n > 0 ? n : 1;
}

bool wildcard_match(Str pattern, Str name) {
    // Greedy with one point to come back to: the last '*' seen and where in
    // the name it began to take characters. Linear enough for names.
    i64 p = 0, n = 0, star = -1, star_name = 0;
    while (n < name.len) {
        if (p < pattern.len && pattern.data[p] == '*') {
            star = ++p;
            star_name = n;
            continue;
        }
        if (p < pattern.len && pattern.data[p] == '?') {
            p++;
            n += char_length(name, n);
            continue;
        }
        if (p < pattern.len && fold_byte(pattern.data[p]) == fold_byte(name.data[n])) {
            p++;
            n++;
            continue;
        }
        if (star < 0) return false;
        p = star;
        star_name += char_length(name, star_name);
        n = star_name;
    }
    while (p < pattern.len && pattern.data[p] == '*') p++;
    return p == pattern.len;
}

static bool is_digit(char c) { return c >= '0' && c <= '9'; }

int natural_compare(Str a, Str b) {
    i64 i = 0, j = 0;
    int zeros = 0;  // the first difference in leading zeros decides a tie
    while (i < a.len && j < b.len) {
        if (is_digit(a.data[i]) && is_digit(b.data[j])) {
            i64 za = i, zb = j;
            while (za < a.len && a.data[za] == '0') za++;
            while (zb < b.len && b.data[zb] == '0') zb++;
            i64 ea = za, eb = zb;
            while (ea < a.len && is_digit(a.data[ea])) ea++;
            while (eb < b.len && is_digit(b.data[eb])) eb++;
            // Values: more significant digits is more; else digit by digit.
            if (ea - za != eb - zb) return ea - za < eb - zb ? -1 : 1;
            for (i64 k = 0; k < ea - za; k++)
                if (a.data[za + k] != b.data[zb + k]) return a.data[za + k] < b.data[zb + k] ? -1 : 1;
            if (zeros == 0 && za - i != zb - j) zeros = za - i < zb - j ? -1 : 1;
            i = ea;
            j = eb;
            continue;
        }
        u8 ca = (u8)fold_byte(a.data[i]), cb = (u8)fold_byte(b.data[j]);
        if (ca != cb) return ca < cb ? -1 : 1;
        i++;
        j++;
    }
    if (i < a.len || j < b.len) return i < a.len ? 1 : -1;
    return zeros;
}

void sort_names_natural(Str* names, Str* scratch, i32 n) {
    // Bottom-up merge sort: no recursion, no allocation, stable.
    Str* from = names;
    Str* to = scratch;
    for (i32 width = 1; width < n; width *= 2) {
        for (i32 lo = 0; lo < n; lo += 2 * width) {
            i32 mid = lo + width < n ? lo + width : n;
            i32 hi = lo + 2 * width < n ? lo + 2 * width : n;
            i32 i = lo, j = mid, k = lo;
            while (i < mid && j < hi) to[k++] = natural_compare(from[j], from[i]) < 0 ? from[j++] : from[i++];
            while (i < mid) to[k++] = from[i++];
            while (j < hi) to[k++] = from[j++];
        }
        Str* t = from;
        from = to;
        to = t;
    }
    if (from != names)
        for (i32 i = 0; i < n; i++) names[i] = from[i];
}
