// Letter case, normalization, match keys and natural order of base/unicode.h,
// by tables of cases per script.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/unicode.h"

namespace {

// Small wrappers call the functions under test, which take a pointer and byte length, write into
// the caller's buffer and return a length. Each wrapper sizes a buffer from the input, makes the
// call and cuts the string to the returned length, so the tests can compare plain strings with
// expected values written by hand. Tests of short buffers, offsets and partial keys call the
// functions directly, because the wrappers hide those details. Natural order is checked twice on
// each comparison, once by the comparing function and once by the sort keys.
typedef i64 (*TextFunction)(const char*, i64, char*, i64);

std::string run(TextFunction f, const std::string& in) {
    // The extra byte gives an empty input a buffer of one byte, so the address of out[0] is always
    // that of a real element.
    std::string out(UNICODE_GROWTH * in.size() + 1, '\0');
    i64 n = f(in.data(), (i64)in.size(), &out[0], (i64)out.size());
    // Checks that UNICODE_GROWTH really bounds the result. A larger n would make the resize below
    // append NULs instead of cutting.
    EXPECT_LE(n, (i64)out.size());
    out.resize((size_t)n);
    return out;
}

// This and the next two cannot go through run, because utf8_case also takes the kind of mapping
// and an optional array of offsets, here null.
std::string upper(const std::string& s) {
    std::string out(UNICODE_GROWTH * s.size() + 1, '\0');
    out.resize((size_t)utf8_case(s.data(), (i64)s.size(), UNICODE_UPPER, &out[0], (i64)out.size(), nullptr));
    return out;
}
std::string lower(const std::string& s) {
    std::string out(UNICODE_GROWTH * s.size() + 1, '\0');
    out.resize((size_t)utf8_case(s.data(), (i64)s.size(), UNICODE_LOWER, &out[0], (i64)out.size(), nullptr));
    return out;
}
std::string fold(const std::string& s) {
    std::string out(UNICODE_GROWTH * s.size() + 1, '\0');
    out.resize((size_t)utf8_case(s.data(), (i64)s.size(), UNICODE_FOLD, &out[0], (i64)out.size(), nullptr));
    return out;
}
std::string title(const std::string& s) {
    std::string out(UNICODE_GROWTH * s.size() + 1, '\0');
    out.resize((size_t)utf8_title_case(s.data(), (i64)s.size(), &out[0], (i64)out.size(), nullptr));
    return out;
}
std::string nfc(const std::string& s) { return run(utf8_nfc, s); }
std::string nfd(const std::string& s) { return run(utf8_nfd, s); }
std::string plain(const std::string& s) { return run(utf8_remove_accents, s); }

// Two names match under a rule when their keys are equal. The tests compare the keys of a pair
// with each other and leave the bytes of these keys open.
std::string key(const std::string& s, u8 rule) {
    std::string out(64 * s.size() + 1, '\0');
    out.resize((size_t)utf8_match_key(s.data(), (i64)s.size(), rule, &out[0], (i64)out.size()));
    return out;
}
// One key for all rules: names that any of them treats as equal must get the same loose key.
std::string loose(const std::string& s) {
    std::string out(64 * s.size() + 1, '\0');
    out.resize((size_t)utf8_loose_key(s.data(), (i64)s.size(), &out[0], (i64)out.size()));
    return out;
}

// One text with the exact bytes expected from each conversion. The script field only labels a
// failure.
struct CaseRow {
    const char* script;
    const char* text;
    const char* upper;
    const char* lower;
    const char* title;
};

// Full mappings, no locale.
const CaseRow CASE_ROWS[] = {
    {"ASCII", "hello World.TXT", "HELLO WORLD.TXT", "hello world.txt", "Hello World.Txt"},
    {"Latin accents", "café crème.txt", "CAFÉ CRÈME.TXT", "café crème.txt", "Café Crème.Txt"},
    {"Latin accents", "élan vital", "ÉLAN VITAL", "élan vital", "Élan Vital"},
    {"Latin accents", "ÉCOLE ANGLO-NÉERLANDAISE", "ÉCOLE ANGLO-NÉERLANDAISE", "école anglo-néerlandaise",
     "École Anglo-Néerlandaise"},
    {"German", "straße.txt", "STRASSE.TXT", "straße.txt", "Straße.Txt"},
    {"German", "äpfel über", "ÄPFEL ÜBER", "äpfel über", "Äpfel Über"},
    {"German", "ßuper", "SSUPER", "ßuper", "Ssuper"},
    {"Latin Extended", "ŉ", "\u02BCN", "ŉ", "\u02BCN"},
    {"Greek final sigma", "ΟΔΟΣ", "ΟΔΟΣ", "οδος", "Οδος"},
    {"Greek final sigma", "ΟΔΟΣ ΟΔΟΣ.TXT", "ΟΔΟΣ ΟΔΟΣ.TXT", "οδος οδος.txt", "Οδος Οδος.Txt"},
    {"Greek sigma inside", "ΣΟΦΟΣ", "ΣΟΦΟΣ", "σοφος", "Σοφος"},
    {"Greek lone sigma", "Σ", "Σ", "σ", "Σ"},
    {"Greek with tonos", "ΐ", "\u0399\u0308\u0301", "ΐ", "\u0399\u0308\u0301"},
    {"Cyrillic", "привет мир", "ПРИВЕТ МИР", "привет мир", "Привет Мир"},
    {"Armenian", "բարեւ", "ԲԱՐԵՒ", "բարեւ", "Բարեւ"},
    {"Armenian ligature", "և", "ԵՒ", "և", "Եւ"},
    {"Title digraphs", "ǆemal", "ǄEMAL", "ǆemal", "ǅemal"},
    {"Title digraphs", "ǄEMAL", "ǄEMAL", "ǆemal", "ǅemal"},
    {"Title digraphs", "ǉubljana", "ǇUBLJANA", "ǉubljana", "ǈubljana"},
    {"Turkish dotted I", "İstanbul", "İSTANBUL", "i\u0307stanbul", "İstanbul"},
    {"Turkish dotless i", "ılık", "ILIK", "ılık", "Ilık"},
    {"Turkish small i", "iz", "IZ", "iz", "Iz"},
    {"Apostrophe", "o'NEIL", "O'NEIL", "o'neil", "O'neil"},
    {"Digits", "3d model", "3D MODEL", "3d model", "3d Model"},
    {"Ligature", "ﬁle", "FILE", "ﬁle", "File"},
    {"Uncased", "日本abc", "日本ABC", "日本abc", "日本Abc"},
    {"Decomposed", "e\u0301cole", "E\u0301COLE", "e\u0301cole", "E\u0301cole"},
};

// Each conversion starts from the row's text, not from an earlier result. The rows also fix where
// a word begins: after a full stop ("World.Txt") but not after an apostrophe ("O'neil") or a digit
// ("3d Model"). A sigma takes its final form only after a letter, so a lone "Σ" lowers to "σ".
TEST(Unicode, CaseTablePerScript) {
    for (const CaseRow& row : CASE_ROWS) {
        SCOPED_TRACE(std::string(row.script) + ": " + row.text);
        EXPECT_EQ(upper(row.text), row.upper);
        EXPECT_EQ(lower(row.text), row.lower);
        EXPECT_EQ(title(row.text), row.title);
    }
}

TEST(Unicode, FoldingIsFullAndLocaleFree) {
    const struct {
        const char* text;
        const char* folded;
    } rows[] = {
        {"Straße", "strasse"},
        {"ΣΟΦΟΣ", "σοφοσ"},
        {"İ", "i\u0307"},
        {"I", "i"},
        {"ı", "ı"},
        {"\u212A", "k"},
        {"ǅ", "ǆ"},
        {"ﬃ", "ffi"},
        {"ᾳ", "αι"},
        {"Ꭰ", "Ꭰ"},
        {"\xff"
         "A",
         "\xff"
         "a"},
    };
    for (const auto& row : rows) EXPECT_EQ(fold(row.text), row.folded) << row.text;
}

TEST(Unicode, InvalidBytesPassThrough) {
    // The literal is split because a hex escape takes in every hex digit that follows, so "\xC3"
    // and "b" written together would be one escape. C3 lacks its second byte, FF never occurs in
    // UTF-8 and E2 82 lacks its third byte. The letters between them must still be mapped, so
    // decoding has to resume right after each bad stretch.
    const std::string bad =
        "a\xC3"
        "b\xFF\xE2\x82"
        "c";
    EXPECT_EQ(upper(bad),
              "A\xC3"
              "B\xFF\xE2\x82"
              "C");
    EXPECT_EQ(lower(bad),
              "a\xC3"
              "b\xFF\xE2\x82"
              "c");
    EXPECT_EQ(nfc(bad), bad);
    EXPECT_EQ(nfd(bad), bad);
    EXPECT_EQ(plain(bad), bad);
}

TEST(Unicode, ResultLongerThanRoomReportsItsLength) {
    const std::string s = "straße";
    char out[4];
    i64 n = utf8_case(s.data(), (i64)s.size(), UNICODE_UPPER, out, sizeof out, nullptr);
    // The full result "STRASSE" has 7 bytes, and that length is returned although only 4 fit. A
    // caller sees by n being larger than its room that the text was cut.
    EXPECT_EQ(n, 7);
    // The text fills the whole array with no NUL after it, so the string is built with an explicit
    // length.
    EXPECT_EQ(std::string(out, 4), "STRA");
}

TEST(Unicode, OffsetsFollowCharacters) {
    const std::string s = "aßb";  // a, ß (2 bytes), b
    // One entry for each input byte and one for the end. The preset of -1 shows which entries the
    // call did not write.
    std::vector<i32> offsets(s.size() + 1, -1);
    char out[16];
    i64 n = utf8_case(s.data(), (i64)s.size(), UNICODE_UPPER, out, sizeof out, offsets.data());
    EXPECT_EQ(std::string(out, (size_t)n), "ASSB");
    EXPECT_EQ(offsets[0], 0);
    EXPECT_EQ(offsets[1], 1);
    EXPECT_EQ(offsets[2], -1);  // inside ß: left alone
    // In the input, a is at 0, ß at 1 and 2, b at 3 and the end at 4. In the result, A is at 0, SS
    // at 1 and 2, B at 3 and the end at 4. The positions agree here because ß and SS both take two
    // bytes.
    EXPECT_EQ(offsets[3], 3);
    EXPECT_EQ(offsets[4], 4);
}

TEST(Unicode, NormalizationForms) {
    const struct {
        const char* composed;
        const char* decomposed;
    } rows[] = {
        {"Café", "Cafe\u0301"}, {"ệ", "e\u0323\u0302"},
        {"Å", "A\u030A"},       {"한국", "\u1112\u1161\u11AB\u1100\u116E\u11A8"},
        {"ḍ̇", "d\u0323\u0307"}, {"abc", "abc"},
    };
    // Each row is taken apart, put together and normalized once more, which must change nothing.
    // The Hangul row needs three parts for each syllable, and "ệ" needs two compositions in a row.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.composed);
        EXPECT_EQ(nfd(row.composed), row.decomposed);
        EXPECT_EQ(nfc(row.decomposed), row.composed);
        EXPECT_EQ(nfc(row.composed), row.composed);
        EXPECT_TRUE(utf8_is_nfc(row.composed, (i64)strlen(row.composed)));
    }
    // Marks out of canonical order are put in it.
    EXPECT_EQ(nfc("e\u0302\u0323"), "ệ");
    // The dot below has combining class 220 and the circumflex 230, so the dot comes first
    // whatever the order in the input.
    EXPECT_EQ(nfd("e\u0302\u0323"), "e\u0323\u0302");
    // Singletons and excluded composites never come back.
    EXPECT_EQ(nfc("\u212B"), "Å");  // ANGSTROM SIGN
    // U+0958 is excluded from composition, so even the composed form is the letter followed by its
    // mark.
    EXPECT_EQ(nfc("\u0958"), "\u0915\u093C");
    // Six bytes: four letters and the two bytes of U+0301.
    EXPECT_FALSE(utf8_is_nfc("Cafe\u0301", 6));
}

TEST(Unicode, AccentRemoval) {
    const struct {
        const char* text;
        const char* plain;
    } rows[] = {
        {"crème brûlée.pdf", "creme brulee.pdf"},
        {"Ærøskøbing", "AEroskobing"},
        {"Łódź", "Lodz"},
        {"straße", "strasse"},
        {"Cafe\u0301", "Cafe"},
        {"Ελλάδα", "Ελλαδα"},
        {"Čeština", "Cestina"},
        {"한국", "한국"},
        {"が", "が"},
        {"plain.txt", "plain.txt"},
    };
    // Dropping marks after a decomposition is not enough: ø, Ł, Æ and ß have no canonical
    // decomposition and still need a plain form. It would also be too much: "が" decomposes into a
    // letter and a nonspacing mark but must stay whole, as must the Hangul syllables.
    for (const auto& row : rows) EXPECT_EQ(plain(row.text), row.plain) << row.text;
}

TEST(Unicode, MatchKeysByRule) {
    const struct {
        const char* a;
        const char* b;
        bool exact, upper, fold;
    } rows[] = {
        {"Äpfel.txt", "äpfel.txt", false, true, true},
        {"a.txt", "A.TXT", false, true, true},
        {"Café", "Cafe\u0301", false, false, true},  // NTFS keeps both forms apart
        {"straße", "STRASSE", false, false, true},   // no full mapping on NTFS
        {"ı", "I", false, true, false},              // simple upper of ı is I
        {"\u212A", "k", false, false, true},         // Kelvin sign
        {"ΟΔΟΣ", "οδος", false, true, true},         // final sigma upper-cases to Σ
        {"𐐀", "𐐨", false, false, true},              // Deseret: beyond the BMP
        {"same", "same", true, true, true},
        {"a", "b", false, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.a) + " / " + row.b);
        // A row passes only if the two keys are equal exactly where the table says so; a key that
        // joins too many names fails like one that joins too few.
        EXPECT_EQ(key(row.a, UNICODE_MATCH_EXACT) == key(row.b, UNICODE_MATCH_EXACT), row.exact);
        EXPECT_EQ(key(row.a, UNICODE_MATCH_UPPER) == key(row.b, UNICODE_MATCH_UPPER), row.upper);
        EXPECT_EQ(key(row.a, UNICODE_MATCH_FOLD) == key(row.b, UNICODE_MATCH_FOLD), row.fold);
        // Every rule's equal names share the loose key.
        if (row.exact || row.upper || row.fold) {
            // This holds in one direction only: equal loose keys do not prove that a rule matches
            // the names. The key has to join the pairs of the upper rule and those of the fold
            // rule, so "ı" and "I" share it although their folded keys differ.
            EXPECT_EQ(loose(row.a), loose(row.b));
        }
    }
    // Without this line a loose key that is the same for every name would pass the rows above.
    EXPECT_NE(loose("a"), loose("b"));
    EXPECT_EQ(loose("abc"), "abc");
    EXPECT_EQ(loose("ABC.Txt"), "abc.txt");  // ASCII: its lower case
}

// Compares two names directly and by their sort keys, and requires the same sign from both, so
// every caller also tests that the two agree. The result of the direct comparison is returned.
int natural(const std::string& a, const std::string& b) {
    int c = utf8_natural_compare(a.data(), (i64)a.size(), b.data(), (i64)b.size());
    std::string ka(5 * a.size() + 1, '\0'), kb(5 * b.size() + 1, '\0');
    ka.resize((size_t)utf8_natural_key(a.data(), (i64)a.size(), &ka[0], (i64)ka.size()));
    kb.resize((size_t)utf8_natural_key(b.data(), (i64)b.size(), &kb[0], (i64)kb.size()));
    // std::string compares chars as unsigned bytes, so this is the plain byte order of the keys;
    // 0xFF sorts after the letters.
    int k = ka < kb ? -1 : ka == kb ? 0 : 1;
    EXPECT_EQ(c < 0 ? -1 : c > 0 ? 1 : 0, k) << a << " / " << b;
    return c;
}

TEST(Unicode, NaturalOrderTable) {
    // Each name sorts before the next.
    const char* order[] = {
        "",      "-x",     "0",       "00",      "01",    "1",     "2",     "9",    "0010",  "10",        "99",
        "100",   "a",      "A1",      "a1",      "a2",    "a02b",  "a2b",   "a10",  "apple", "Apple.txt", "apple.txt",
        "file2", "file10", "file10a", "file10b", "Zebra", "zebra", "Äpfel", "élan", "ω",     "Ω1",        "\xff",
    };
    const i32 n = sizeof order / sizeof order[0];
    for (i32 i = 0; i < n; i++) {
        // Only a name and itself compare as 0. Names that differ just in case or leading zeros,
        // such as "A1" and "a1" or "01" and "1", still have a fixed order.
        EXPECT_EQ(natural(order[i], order[i]), 0) << order[i];
        // All later names are tried, not just the next one, and in both directions. The 33 names
        // give 528 pairs, which shows an order that is not transitive or not symmetric.
        for (i32 j = i + 1; j < n; j++) {
            EXPECT_LT(natural(order[i], order[j]), 0) << order[i] << " < " << order[j];
            EXPECT_GT(natural(order[j], order[i]), 0) << order[j] << " > " << order[i];
        }
    }
}

TEST(Unicode, NaturalOrderOfLongDigitRuns) {
    // The first number has 300 digits and the second 301, so the second is larger although its
    // first digit is smaller. No integer type holds them; the length of the run has to decide.
    const std::string a = "x" + std::string(300, '9'), b = "x1" + std::string(300, '0');
    EXPECT_LT(natural(a, b), 0);
    // At 20 and 21 digits both numbers are just beyond 64 bits, where a parsed value would
    // overflow.
    EXPECT_LT(natural("x" + std::string(20, '9'), "x1" + std::string(20, '0')), 0);
}

TEST(Unicode, NaturalKeyPartsAreStretchesOfTheKey) {
    // The sort asks for a few key bytes at a time: any stretch, past the end
    // too, is those bytes of the whole key.
    const char* pieces[] = {"a",        "Z",        "0",        "007",      "12",       "99999999999999999999",
                            "\xC3\xA9", "\xC3\x89", "\xC3\x9F", "\xD0\x96", "\xD0\xB6", "\xE8\xAA\x9E",
                            "\x80",     "\xC3",     "\xFF",     ".",        " ",        "\xC7\x85"};
    const size_t count = sizeof pieces / sizeof pieces[0];
    // The fixed seed gives the same names in every run, so a failure can be repeated.
    std::mt19937 rng(11);
    for (int round = 0; round < 3000; round++) {
        std::string s;
        // Joins 0 to 11 pieces, so the empty name occurs too. Pieces can merge: a lone C3 followed
        // by a lone 80 is a valid character, while other neighbours leave broken bytes.
        for (size_t k = rng() % 12; k > 0; k--) s += pieces[rng() % count];
        std::string key(5 * s.size() + 1, '\0');
        key.resize((size_t)utf8_natural_key(s.data(), (i64)s.size(), &key[0], (i64)key.size()));
        // The start can lie up to two bytes past the end of the key, and the room can be 0 to 23
        // bytes.
        const size_t from = rng() % (key.size() + 3), cap = rng() % 24;
        std::string part(cap, '\0');
        // Here the returned length must be the number of bytes delivered, not that of the whole
        // key, or the resized part would not equal the stretch.
        part.resize((size_t)utf8_natural_key_part(s.data(), (i64)s.size(), (i64)from, &part[0], (i64)cap));
        // substr throws for a start beyond the end, so the start is held to the key's size, where
        // the expected part is empty.
        ASSERT_EQ(part, key.substr(from < key.size() ? from : key.size(), cap)) << s << " from " << from;
    }
}

}  // namespace
