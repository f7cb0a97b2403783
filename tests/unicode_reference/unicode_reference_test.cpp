// The generated Unicode tables against two other readers of the same
// database: Debian's libutf8proc (simple mappings, combining classes,
// decompositions, NFC) and Python's str methods (full mappings), plus the
// database's own NormalizationTest.txt. Python's unicodedata may be a version
// older than the tables: characters it does not know yet are skipped.
#include <gtest/gtest.h>
#include <stdio.h>
#include <utf8proc.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/unicode.h"
#include "base/utf8.h"

namespace {

// The helpers convert between the shapes the references use: code points to UTF-8, hex fields to
// code points, a Python program's output to a list of lines. Two tests walk the code point range
// in process and put each question to utf8proc and to the project's functions. The other two start
// Python, parse the lines it prints and compare them with what the project's functions return. A
// minimum on the lines read or characters compared makes a test fail when its reference delivers
// almost nothing. The tests share no state and can run in any order.
std::string encode(const std::vector<u32>& codes) {
    std::string s;
    for (u32 c : codes) {
        char b[4];
        s.append(b, (size_t)utf8_encode(c, b));
    }
    return s;
}

// Words are split at white space, so "53 73" gives {0x53, 0x73} and an empty field gives an empty
// vector.
std::vector<u32> parse_codes(const std::string& hex) {
    std::vector<u32> out;
    std::istringstream in(hex);
    std::string word;
    while (in >> word) out.push_back((u32)strtoul(word.c_str(), nullptr, 16));
    return out;
}

// Surrogates are not characters of their own and have no valid UTF-8 form, so the loops over the
// code points leave them out.
bool is_surrogate(u32 c) { return c >= 0xD800 && c <= 0xDFFF; }

// Lines of a Python program's standard output.
std::vector<std::string> python_lines(const char* program) {
    std::vector<std::string> lines;
    // The program stands between single quotes for the shell: it may hold double quotes, line
    // breaks and backslashes, but no single quote, which would end it early.
    std::string command = std::string("python3 -c '") + program + "'";
    FILE* p = popen(command.c_str(), "r");
    // Failure is reported as an empty list. A missing python3 ends the same way, since the shell's
    // message goes to standard error, so callers must check the number of lines.
    if (!p) return lines;
    char buf[4096];
    // One read takes at most 4095 bytes; a longer output line would arrive as several entries.
    while (fgets(buf, sizeof buf, p)) {
        std::string line = buf;
        if (!line.empty() && line.back() == '\n') line.pop_back();
        lines.push_back(line);
    }
    pclose(p);
    return lines;
}

TEST(UnicodeReference, SimpleMappingsAndClassesAgreeWithUtf8proc) {
    i32 compared = 0;
    for (u32 c = 0; c < 0x110000; c++) {
        if (is_surrogate(c)) continue;
        const utf8proc_property_t* p = utf8proc_get_property((utf8proc_int32_t)c);
        // Unassigned in utf8proc's data, so a character known only to a newer database does not
        // fail the comparison.
        if (p->category == UTF8PROC_CATEGORY_CN) continue;
        // utf8proc upper-cases ß to ẞ, which UnicodeData.txt does not (ẞ lowers to ß only).
        const u32 their_upper = c == 0xDF ? 0xDF : (u32)utf8proc_toupper((utf8proc_int32_t)c);
        const u32 their_title = c == 0xDF ? 0xDF : (u32)utf8proc_totitle((utf8proc_int32_t)c);
        ASSERT_EQ(unicode_simple_case(c, UNICODE_UPPER), their_upper) << std::hex << c;
        ASSERT_EQ(unicode_simple_case(c, UNICODE_LOWER), (u32)utf8proc_tolower((utf8proc_int32_t)c)) << std::hex << c;
        ASSERT_EQ(unicode_simple_case(c, UNICODE_TITLE), their_title) << std::hex << c;
        ASSERT_EQ(unicode_combining_class(c), p->combining_class) << std::hex << c;
        ASSERT_EQ(unicode_is_nonspacing_mark(c), p->category == UTF8PROC_CATEGORY_MN) << std::hex << c;
        // The full canonical decomposition.
        utf8proc_int32_t theirs[8];
        int last = 0;
        // Without the compatibility option only canonical decompositions are applied, down to the
        // last step: U+1EC7 gives 65, 323, 302, and a character without one gives itself with a
        // count of 1.
        utf8proc_ssize_t n = utf8proc_decompose_char((utf8proc_int32_t)c, theirs, 8, UTF8PROC_DECOMPOSE, &last);
        u32 mine[UNICODE_MAX_DECOMPOSITION];
        i32 m = unicode_decompose(c, mine);
        // The counts must agree before the loop below, which reads m entries from both arrays.
        ASSERT_EQ((utf8proc_ssize_t)m, n) << std::hex << c;
        for (i32 k = 0; k < m; k++) ASSERT_EQ(mine[k], (u32)theirs[k]) << std::hex << c;
        compared++;
    }
    EXPECT_GT(compared, 140000);
}

TEST(UnicodeReference, CompositionAgreesWithUtf8proc) {
    // Every decomposable character, decomposed and composed again, and the
    // decomposition with a dot below put in front of its marks.
    for (u32 c = 0xA0; c < 0x110000; c++) {
        if (is_surrogate(c)) continue;
        u32 parts[UNICODE_MAX_DECOMPOSITION];
        i32 m = unicode_decompose(c, parts);
        // A character that decomposes to itself has nothing to compose again.
        if (m == 1 && parts[0] == c) continue;
        // For U+00E9 the four samples are E9; 65 301; E9 323; and 65 323 301. The third needs
        // reordering as well: the dot below has the lower combining class, so it goes before the
        // acute and composes with the e, giving 1EB9 301.
        std::vector<std::string> samples = {encode({c}), encode(std::vector<u32>(parts, parts + m))};
        samples.push_back(encode({c, 0x0323}));
        samples.push_back(encode({parts[0], 0x0323}) + encode(std::vector<u32>(parts + 1, parts + m)));
        for (const std::string& s : samples) {
            // utf8proc reads up to a NUL, which no sample contains, and returns an allocated
            // string that is freed at the end of the round.
            utf8proc_uint8_t* theirs = utf8proc_NFC((const utf8proc_uint8_t*)s.c_str());
            ASSERT_TRUE(theirs);
            std::string mine(UNICODE_GROWTH * s.size() + 1, '\0');
            // The call returns the length of the result, and the resize cuts the buffer to it. A
            // length beyond the buffer would pad the string with NULs and fail the comparison.
            mine.resize((size_t)utf8_nfc(s.data(), (i64)s.size(), &mine[0], (i64)mine.size()));
            ASSERT_EQ(mine, std::string((const char*)theirs)) << std::hex << c;
            ASSERT_EQ(utf8_is_nfc(s.data(), (i64)s.size()), mine == s) << std::hex << c;
            free(theirs);
        }
    }
}

TEST(UnicodeReference, FullMappingsAgreeWithPython) {
    // Python prints, for every character it knows, its code and the codes of
    // str.upper(), str.lower(), str.title() and str.casefold() of the character alone.
    const char* program =
        "import sys, unicodedata as u\n"
        "w = sys.stdout.write\n"
        "for c in range(0x110000):\n"
        "    if 0xD800 <= c <= 0xDFFF or u.category(chr(c)) == \"Cn\": continue\n"
        "    s = chr(c)\n"
        "    m = [s.upper(), s.lower(), s.title(), s.casefold()]\n"
        "    if m != [s, s, s, s]: w(\"%x;\" % c + \";\".join(\" \".join(\"%x\" % ord(x) for x in t) for t in m) + "
        "\"\\n\")\n";
    // For U+00DF the line is "df;53 53;df;53 73;73 73". Characters that all four methods leave
    // unchanged are not printed.
    std::vector<std::string> lines = python_lines(program);
    ASSERT_GT(lines.size(), 2000u) << "python3 gave no mappings";
    i32 compared = 0;
    for (const std::string& line : lines) {
        std::vector<std::string> fields;
        std::istringstream in(line);
        std::string f;
        while (std::getline(in, f, ';')) fields.push_back(f);
        ASSERT_EQ(fields.size(), 5u) << line;
        u32 c = (u32)strtoul(fields[0].c_str(), nullptr, 16);
        // Same order as the list m in the Python program, because field 1 + k is compared with
        // kinds[k].
        const u8 kinds[4] = {UNICODE_UPPER, UNICODE_LOWER, UNICODE_TITLE, UNICODE_FOLD};
        for (i32 k = 0; k < 4; k++) {
            std::vector<u32> want = parse_codes(fields[1 + k]);
            u32 got[UNICODE_MAX_MAPPING];
            i32 n = unicode_full_case(c, kinds[k], got);
            // A lone capital sigma lowers to a plain sigma in both.
            ASSERT_EQ(std::vector<u32>(got, got + n), want) << std::hex << c << " kind " << k;
        }
        compared++;
    }
    // And whole strings, where context matters (final sigma) and Python's rule is ours.
    const char* words[] = {"ΟΔΟΣ", "ΟΔΟΣ ΚΑΙ", "Σ", "ΑΣ!", "straße", "İstanbul", "ǅemal", "ﬃ", "ΐ", "Ωmega"};
    // Each word travels as the hex of its UTF-8 bytes, in both directions, so neither the shell's
    // quoting nor Python's output encoding can change it: "Σ" is sent as cea3.
    for (const char* w : words) {
        std::string program2 = std::string("import sys; s = bytes.fromhex(\"");
        for (const char* p = w; *p; p++) {
            char hex[4];
            // Without the cast a byte such as 0xCE could be sign-extended and print as ffffffce;
            // with it two digits and the NUL fit in hex.
            snprintf(hex, sizeof hex, "%02x", (u8)*p);
            program2 += hex;
        }
        program2 +=
            "\").decode(); print(s.upper().encode().hex()); print(s.lower().encode().hex()); "
            "print(s.casefold().encode().hex())";
        std::vector<std::string> got = python_lines(program2.c_str());
        ASSERT_EQ(got.size(), 3u);
        const u8 kinds[3] = {UNICODE_UPPER, UNICODE_LOWER, UNICODE_FOLD};
        for (i32 k = 0; k < 3; k++) {
            std::string want;
            for (size_t i = 0; i + 1 < got[k].size(); i += 2)
                want.push_back((char)strtoul(got[k].substr(i, 2).c_str(), nullptr, 16));
            std::string mine(UNICODE_GROWTH * strlen(w) + 1, '\0');
            mine.resize((size_t)utf8_case(w, (i64)strlen(w), kinds[k], &mine[0], (i64)mine.size(), nullptr));
            EXPECT_EQ(mine, want) << w << " kind " << (int)kinds[k];
        }
    }
    EXPECT_GT(compared, 2500);
}

TEST(UnicodeReference, NormalizationTestOfTheDatabase) {
    // NormalizationTest.txt: c1;c2;c3;c4;c5 with NFC(c1..c3) = c2, NFC(c4, c5) = c4,
    // NFD(c1..c3) = c3, NFD(c4, c5) = c5.
    const char* program =
        "import bz2\n"
        "for line in bz2.open(\"/usr/share/unicode/NormalizationTest.txt.bz2\", \"rt\", encoding=\"utf-8\"):\n"
        "    line = line.split(\"#\")[0].strip()\n"
        "    if line and not line.startswith(\"@\"): print(line)\n";
    std::vector<std::string> lines = python_lines(program);
    // If Python cannot open the database it prints nothing to standard output, and the test stops
    // here.
    ASSERT_GT(lines.size(), 10000u) << "NormalizationTest.txt could not be read";
    for (const std::string& line : lines) {
        std::vector<std::string> c;
        std::istringstream in(line);
        std::string f;
        while (std::getline(in, f, ';')) c.push_back(encode(parse_codes(f)));
        ASSERT_GE(c.size(), 5u) << line;
        auto nfc = [](const std::string& s) {
            std::string out(UNICODE_GROWTH * s.size() + 1, '\0');
            out.resize((size_t)utf8_nfc(s.data(), (i64)s.size(), &out[0], (i64)out.size()));
            return out;
        };
        auto nfd = [](const std::string& s) {
            std::string out(UNICODE_GROWTH * s.size() + 1, '\0');
            out.resize((size_t)utf8_nfd(s.data(), (i64)s.size(), &out[0], (i64)out.size()));
            return out;
        };
        // The vector counts from 0, so c[1] is the column c2 and c[2] is c3.
        for (i32 k = 0; k < 3; k++) {
            ASSERT_EQ(nfc(c[k]), c[1]) << line;
            ASSERT_EQ(nfd(c[k]), c[2]) << line;
        }
        // c4 and c5 are the compatibility forms. The canonical functions must leave each in its
        // own form and turn one into the other.
        ASSERT_EQ(nfc(c[3]), c[3]) << line;
        ASSERT_EQ(nfc(c[4]), c[3]) << line;
        ASSERT_EQ(nfd(c[3]), c[4]) << line;
        ASSERT_EQ(nfd(c[4]), c[4]) << line;
    }
}

}  // namespace
