// The regex and case-ignoring search, the fill template (parser, filling,
// counters, file data) and the EXIF reader, on rows that live in memory and
// on small JPEG and TIFF files the tests write themselves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "rename/exif.h"
#include "rename/file_data.h"
#include "rename/fill.h"
#include "rename/pattern.h"
#include "rename/template.h"
#include "rename/transforms.h"
#include "test_support.h"

namespace {

std::string name(i32 row) { return from_buf(entry_list.items[row].new_name); }

// The selected texts of a row, in order.
std::vector<std::string> selected(i32 row) {
    std::vector<std::string> out;
    const FileEntry& e = entry_list.items[row];
    for (i32 i = 0; i < e.selections.count; i++) {
        Selection s = e.selections.items[i];
        i32 lo = s.anchor < s.caret ? s.anchor : s.caret, hi = s.anchor < s.caret ? s.caret : s.anchor;
        out.push_back(std::string(e.new_name.data + lo, (size_t)(hi - lo)));
    }
    return out;
}

class PatternRows : public ::testing::Test {
protected:
    void SetUp() override {
        reset_entry_list();
        lock_extensions = 1;
        match_table_clear();
        fill_reset();
        file_data_clear();
    }
    void TearDown() override {
        match_table_clear();
        fill_reset();
        file_data_clear();
        reset_entry_list();
        lock_extensions = 1;
    }
    // Searches, then fills with the template; the names after.
    std::vector<std::string> search_and_fill(const std::vector<std::string>& rows, const std::string& pattern,
                                             u8 options, const std::string& tpl) {
        make_rows(rows);
        SearchError error = {};
        EXPECT_EQ(search_select_matches(to_str(pattern), options, 0, &error), SEARCH_SELECTED) << error.text;
        EXPECT_TRUE(fill_prepare(to_str(tpl))) << fill.parsed.error;
        fill_rows();
        std::vector<std::string> out;
        for (i32 i = 0; i < entry_list.count; i++) out.push_back(name(i));
        return out;
    }
};

using Pattern = PatternRows;
using Fill = PatternRows;
using FileData = PatternRows;

TEST_F(Pattern, RegexSelectsEveryMatchAndEmptyMatchesMakeCarets) {
    struct Case {
        const char* name;
        const char* pattern;
        u8 options;
        u8 lock;
        std::vector<std::string> want;
    } cases[] = {
        {"photo_12_b34.jpg", "\\d+", SEARCH_REGEX, 1, {"12", "34"}},
        {"photo_12_b34.jpg", "[a-z]+", SEARCH_REGEX, 1, {"photo", "b"}},
        // With the lock off the extension is searched too, and $ is the name's end.
        {"photo_12_b34.jpg", "[a-z]+$", SEARCH_REGEX, 0, {"jpg"}},
        {"photo_12_b34.jpg", "[a-z]+$", SEARCH_REGEX, 1, {}},
        {"photo_12_b34.jpg", "\\d+$", SEARCH_REGEX, 1, {"34"}},
        {"ab.txt", "^", SEARCH_REGEX, 1, {""}},
        {"ab.txt", "x*", SEARCH_REGEX, 1, {"", "", ""}},
        {"NAME name Name.txt", "name", SEARCH_IGNORE_CASE, 1, {"NAME", "name", "Name"}},
        {"NAME name Name.txt", "name", SEARCH_REGEX | SEARCH_IGNORE_CASE, 1, {"NAME", "name", "Name"}},
        {"NAME name Name.txt", "name", 0, 1, {"name"}},
        // Unicode letters fold and \w takes them in. A plain search folds fully
        // ("ß" is "ss"), but never takes half a character.
        {"ÄRGER ärger.txt", "ärger", SEARCH_IGNORE_CASE, 1, {"ÄRGER", "ärger"}},
        {"ÄRGER ärger.txt", "ärger", SEARCH_IGNORE_CASE | SEARCH_REGEX, 1, {"ÄRGER", "ärger"}},
        {"Straße STRASSE strasse.txt", "STRASSE", SEARCH_IGNORE_CASE, 1, {"Straße", "STRASSE", "strasse"}},
        {"Straße SS.txt", "ß", SEARCH_IGNORE_CASE, 1, {"ß", "SS"}},
        {"Straße.txt", "s", SEARCH_IGNORE_CASE, 1, {"S"}},
        {"ΟΔΟΣ οδος.txt", "οδοσ", SEARCH_IGNORE_CASE, 1, {"ΟΔΟΣ", "οδος"}},
        {"abc.TXT", "TXT", SEARCH_IGNORE_CASE, 1, {}},  // locked: not in the extension
        {"abc.TXT", "txt", SEARCH_IGNORE_CASE, 0, {"TXT"}},
        {"日本_語.txt", "\\w+", SEARCH_REGEX, 1, {"日本_語"}},
        // A literal search that ignores case treats regex characters as text.
        {"a.b(c).txt", "(C)", SEARCH_IGNORE_CASE, 1, {"(c)"}},
        // An invalid byte does not stop the matching.
        {"a\xff"
         "b1.txt",
         "\\d",
         SEARCH_REGEX,
         1,
         {"1"}},
    };
    for (const Case& c : cases) {
        lock_extensions = c.lock;
        make_rows({c.name});
        SearchError error = {};
        EXPECT_EQ(search_select_matches(to_str(c.pattern), c.options, 0, &error), SEARCH_SELECTED) << c.pattern;
        EXPECT_EQ(selected(0), c.want) << c.name << " / " << c.pattern;
    }
}

TEST_F(Pattern, BadPatternSelectsNothingAndSaysWhere) {
    make_rows({"a1.txt", "b2.txt"});
    set_sels(0, {{0, 1}});
    SearchError error = {};
    EXPECT_EQ(search_select_matches(to_str("(\\d"), SEARCH_REGEX, 0, &error), SEARCH_BAD_PATTERN);
    EXPECT_EQ(error.offset, 3);
    EXPECT_NE(std::string(error.text).find("Pattern error at 3"), std::string::npos) << error.text;
    EXPECT_EQ(sels_of(entry_list.items[0]), (Sels{{0, 1}}));  // the rows keep their selections
    EXPECT_FALSE(search_check_pattern(to_str("[a"), SEARCH_REGEX, &error));
    EXPECT_TRUE(search_check_pattern(to_str("[a"), 0, &error));  // plain text is never wrong
    EXPECT_EQ(search_select_matches(to_str(""), SEARCH_REGEX, 0, &error), SEARCH_NOTHING);
}

TEST_F(Pattern, GroupsAreKeptBesideTheRowsUntilTheRowsChange) {
    make_rows({"x_12-ab.txt", "nothing.txt", "y_7-c.txt"});
    SearchError error = {};
    ASSERT_EQ(search_select_matches(to_str("(?<num>\\d+)-(\\w)"), SEARCH_REGEX, 0, &error), SEARCH_SELECTED);
    EXPECT_EQ(match_table.group_count, 3);
    const i32* g = match_groups(0, entry_list.items[0].selections.items[0]);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(std::vector<int>(g, g + 6), (std::vector<int>{2, 6, 2, 4, 5, 6}));
    EXPECT_EQ(match_group_number(to_str("num")), 1);
    EXPECT_EQ(match_group_number(to_str("other")), -1);
    EXPECT_EQ(match_groups(1, Selection{0, 0}), nullptr);
    // A selection moved off its match has no groups; so has a row put in another's place.
    EXPECT_EQ(match_groups(0, Selection{2, 5}), nullptr);
    entry_list.items[2].id = 99;
    EXPECT_EQ(match_groups(2, entry_list.items[2].selections.items[0]), nullptr);
    // A plain search empties the table.
    search_select_matches(to_str("x"), 0, 0, &error);
    EXPECT_EQ(match_table.row_count, 0);
}

TEST(Template, ParseErrorsSayWhere) {
    struct Case {
        const char* source;
        i32 offset;
        const char* words;
    } cases[] = {
        {"abc\\", 3, "at the end"},
        {"a\\q", 1, "Unknown escape \\q"},
        {"$", 0, "needs a group"},
        {"x${1", 1, "without its }"},
        {"${a-b}", 0, "Not a group"},
        {"{n", 0, "without its }"},
        {"{nope}", 1, "Unknown field"},
        {"{n:x}", 3, "Not a whole number"},
        {"{n:1:1234567890}", 5, "up to 9 digits"},
        {"{n:-999999999:999999999}", -1, ""},
        {"{n:1:1:99}", 1, "width"},
        {"{n:1:2:3:4}", 8, "Cannot read"},
        {"{mtime:%Q}", 7, "Unknown date field %Q"},
        {"{mtime:}", 6, "empty date format"},
    };
    for (const Case& c : cases) {
        Template t = {};
        if (c.offset < 0) {  // the largest numbers there may be
            EXPECT_TRUE(template_parse(to_str(c.source), &t)) << c.source << ": " << t.error;
            template_free(&t);
            continue;
        }
        EXPECT_FALSE(template_parse(to_str(c.source), &t)) << c.source;
        EXPECT_EQ(t.error_offset, c.offset) << c.source;
        EXPECT_NE(std::string(t.error).find(c.words), std::string::npos) << c.source << ": " << t.error;
        template_free(&t);
    }
}

TEST(Template, FillsLiteralsGroupsCaseAndNumbers) {
    // Groups of "The_Daily_Herald_Tue__Feb_13__1905_" as the example's pattern takes them.
    const std::string subject = "ab Cd_ef";
    const i32 groups[] = {0, 8, 0, 2, 3, 5, -1, -1};
    struct Case {
        const char* source;
        const char* want;
    } cases[] = {
        {"plain", "plain"},
        {"$1-$2", "ab-Cd"},
        {"${2}${1}", "Cdab"},
        {"\\U$1\\E$2", "ABCd"},
        {"\\L$2 \\u$1", "cd Ab"},
        {"\\U\\l$1", "aB"},
        {"$3[$4]", "[]"},                   // a group that took no part is empty; $4 does not exist
        {"\\\\ \\$1 \\{n\\}", "_ $1 {n}"},  // a backslash is no name's byte either
        {"{n},{n:5},{n:0:10:4},{n:-1:-1:3}", "3,7,0020,-03"},
        {"{n/:1:1:2}", "02"},
        {"{i},{i:1},{i:1:3}", "4,5,005"},
        {"{name}.{ext},{old},{folder}", "ab Cd_ef.,orig.jpg,photos"},
        {"a/b:c|d<e>f", "a_b_c_d_e_f"},  // what no name may hold becomes _
    };
    for (const Case& c : cases) {
        Template t = {};
        ASSERT_TRUE(template_parse(to_str(c.source), &t)) << c.source << ": " << t.error;
        TemplateValues v = {};
        v.subject = to_str(subject);
        v.selection = Selection{0, 8};
        v.groups = groups;
        v.group_count = 4;
        v.ordinal = 2;
        v.folder_ordinal = 1;
        v.row_index = 4;
        v.old_name = str_make("orig.jpg", 8);
        v.folder = str_make("photos", 6);
        StrBuf out = strbuf_from_bytes(0, nullptr);
        const u8 missing = template_fill(&t, &v, &out);
        EXPECT_EQ(from_buf(out), c.want) << c.source;
        EXPECT_EQ(missing, std::string(c.source) == "$3[$4]" ? TEMPLATE_MISSING_GROUP : 0) << c.source;
        strbuf_free(&out);
        template_free(&t);
    }
}

// The case escapes map as the case buttons do, by Unicode's full mappings,
// and a run under \U or \L keeps its words' context.
TEST(Template, CaseEscapesFollowTheCaseButtons) {
    struct Case {
        const char* source;
        const char* want;
    } cases[] = {
        {"\\Ustraße\\E", "STRASSE"}, {"\\LΟΔΟΣ ΟΔΟΣ", "οδος οδος"},  // a final sigma at each word's end
        {"\\uécole", "École"},       {"\\lÄRGER", "äRGER"},
        {"\\U$0", "ÇA VA"},          {"\\L\\u$0", "Ça va"},  // \u first, then \L for the rest
    };
    for (const Case& c : cases) {
        Template t = {};
        ASSERT_TRUE(template_parse(to_str(c.source), &t)) << t.error;
        TemplateValues v = {};
        v.subject = str_make("ça va", 6);
        v.selection = Selection{0, 6};
        StrBuf out = strbuf_from_bytes(0, nullptr);
        template_fill(&t, &v, &out);
        EXPECT_EQ(from_buf(out), c.want) << c.source;
        strbuf_free(&out);
        template_free(&t);
    }
}

// A selection no regex match made (a plain search, a caret, touching matches
// joined into one) has only $0; its other groups give nothing and say so.
TEST(Template, GroupsOfASelectionWithoutItsMatch) {
    struct Case {
        const char* source;
        const char* want;
        u8 missing;
    } cases[] = {
        {"[$0]", "[Cd]", 0},
        {"[$1]", "[]", TEMPLATE_MISSING_MATCH},
        {"[${name}]", "[]", TEMPLATE_MISSING_MATCH},
        {"\\U$0", "CD", 0},
    };
    for (const Case& c : cases) {
        Template t = {};
        ASSERT_TRUE(template_parse(to_str(c.source), &t)) << t.error;
        TemplateValues v = {};
        v.subject = str_make("ab Cd_ef", 8);
        v.selection = Selection{5, 3};  // a range selected right to left
        StrBuf out = strbuf_from_bytes(0, nullptr);
        EXPECT_EQ(template_fill(&t, &v, &out), c.missing) << c.source;
        EXPECT_EQ(from_buf(out), c.want) << c.source;
        strbuf_free(&out);
        template_free(&t);
    }
}

TEST(Template, DatesAndFileValues) {
    FileFacts f = {};
    f.known = f.has_stat = f.has_exif_date = 1;
    f.size = 12345;
    f.mtime = CivilTime{2024, 2, 29, 23, 5, 9};
    f.exif_date = CivilTime{1905, 12, 31, 1, 2, 3};
    struct Case {
        const char* source;
        const char* want;
        u8 missing;
    } cases[] = {
        {"{mtime}", "2024-02-29", 0},
        {"{mtime:%y%m%d_%H%M%S %j %%}", "240229_230509 060 %", 0},
        {"{exif.date:%Y%m%d_%H%M%S}", "19051231_010203", 0},
        {"{exif.date:%j}", "365", 0},
        {"{size}", "12345", 0},
        {"[{exif.model}]", "[]", TEMPLATE_MISSING_EXIF_MODEL},
    };
    for (const Case& c : cases) {
        Template t = {};
        ASSERT_TRUE(template_parse(to_str(c.source), &t)) << t.error;
        TemplateValues v = {};
        v.file = &f;
        StrBuf out = strbuf_from_bytes(0, nullptr);
        EXPECT_EQ(template_fill(&t, &v, &out), c.missing) << c.source;
        EXPECT_EQ(from_buf(out), c.want) << c.source;
        // Without file data the values are left out, and said so.
        v.file = nullptr;
        strbuf_clear(&out);
        if (t.uses & (TEMPLATE_USES_FILE_STAT | TEMPLATE_USES_EXIF)) {
            EXPECT_EQ(template_fill(&t, &v, &out), TEMPLATE_MISSING_FILE) << c.source;
        }
        strbuf_free(&out);
        template_free(&t);
    }
    EXPECT_EQ(civil_from_seconds(0).year, 1970);
    CivilTime leap = civil_from_seconds(951782400);  // 2000-02-29 00:00:00 UTC
    EXPECT_EQ(leap.year * 10000 + leap.month * 100 + leap.day, 20000229);
    CivilTime before = civil_from_seconds(-1);
    EXPECT_EQ(before.year * 10000 + before.month * 100 + before.day, 19691231);
    EXPECT_EQ(before.hour * 10000 + before.minute * 100 + before.second, 235959);
}

TEST_F(Fill, PatternsAndTemplatesGiveTheseNames) {
    struct Case {
        std::vector<std::string> rows;
        const char* pattern;
        u8 options;
        const char* tpl;
        std::vector<std::string> want;
    } cases[] = {
        {{"The_Daily_Herald_Tue__Feb_13__1905_.jpg"},
         "^The_Daily_Herald_\\w+?__(\\w+?)_(\\d+)__(\\d+)_",
         SEARCH_REGEX,
         "$3-\\U$1\\E-$2 The Daily Herald",
         {"1905-FEB-13 The Daily Herald.jpg"}},
        {{"IMG_1.jpg", "IMG_22.jpg", "DSC_3.jpg"},
         "^(\\w+)_(\\d+)$",
         SEARCH_REGEX,
         "{n:1:1:3} $2 \\L$1",
         {"001 1 img.jpg", "002 22 img.jpg", "003 3 dsc.jpg"}},
        {{"a-b-c.txt"}, "-", SEARCH_REGEX, "({n:1})", {"a(1)b(2)c.txt"}},
        {{"a.txt", "b.txt"}, "^", SEARCH_REGEX, "{n:10:5}_", {"10_a.txt", "15_b.txt"}},
        {{"x.TXT"}, "x", SEARCH_IGNORE_CASE, "\\u$0$1", {"X.TXT"}},  // no regex: only $0
        {{"Nº 5.txt"}, "(?<num>\\d)", SEARCH_REGEX, "${num}${num}", {"Nº 55.txt"}},
    };
    for (const Case& c : cases) EXPECT_EQ(search_and_fill(c.rows, c.pattern, c.options, c.tpl), c.want) << c.tpl;
}

TEST_F(Fill, TheFilledTextsAreSelectedAndRowsWithoutSelectionsStay) {
    make_rows({"a1b2.txt", "plain.txt"});
    SearchError error = {};
    ASSERT_EQ(search_select_matches(to_str("\\d"), SEARCH_REGEX, 0, &error), SEARCH_SELECTED);
    ASSERT_TRUE(fill_prepare(to_str("[$0]")));
    EXPECT_TRUE(fill_rows());
    EXPECT_EQ(name(0), "a[1]b[2].txt");
    EXPECT_EQ(selected(0), (std::vector<std::string>{"[1]", "[2]"}));
    EXPECT_EQ(name(1), "plain.txt");
    EXPECT_EQ(entry_list.items[1].selections.count, 0);
}

TEST_F(Fill, LockedExtensionsStayWhateverTheSelectionsCover) {
    make_rows({"a.txt"});
    set_sels(0, {{0, 5}});
    ASSERT_TRUE(fill_prepare(to_str("b")));
    fill_rows();
    EXPECT_EQ(name(0), "b.txt");
    lock_extensions = 0;
    set_sels(0, {{0, 5}});
    ASSERT_TRUE(fill_prepare(to_str("c")));
    fill_rows();
    EXPECT_EQ(name(0), "c");
}

TEST_F(Fill, CountersRestartInEachFolder) {
    reset_entry_list();
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"/p/a/", "x.jpg"}, {"/p/b/", "y.jpg"}, {"/p/a/", "z.jpg"}, {"/p/b/", "w.jpg"}, {"/p/a/", "v.jpg"}};
    for (const auto& r : rows) add_entry(r.first, r.second);
    for (i32 i = 0; i < entry_list.count; i++) set_sels(i, {{0, 0}});
    ASSERT_TRUE(fill_prepare(to_str("{n/:1:1:2}-{n}-{folder}_")));
    fill_rows();
    std::vector<std::string> got;
    for (i32 i = 0; i < entry_list.count; i++) got.push_back(name(i));
    EXPECT_EQ(got, (std::vector<std::string>{"01-1-a_x.jpg", "01-2-b_y.jpg", "02-3-a_z.jpg", "02-4-b_w.jpg",
                                             "03-5-a_v.jpg"}));
}

TEST_F(Fill, BadTemplateChangesNothing) {
    make_rows({"a.txt"});
    set_sels(0, {{0, 1}});
    EXPECT_FALSE(fill_prepare(to_str("{bad}")));
    EXPECT_FALSE(fill_rows());
    EXPECT_EQ(name(0), "a.txt");
}

// ---------------------------------------------------------------------------
// EXIF from files the tests make

// A TIFF block (the EXIF payload) with a model in IFD0 and a date in the EXIF IFD.
std::string tiff_block(bool big_endian, const std::string& model, const std::string& date, u16 date_tag = 0x9003) {
    std::string b;
    auto u16v = [&](u32 v) {
        if (big_endian) b += (char)(v >> 8), b += (char)v;
        else b += (char)v, b += (char)(v >> 8);
    };
    auto u32v = [&](u32 v) {
        if (big_endian) b += (char)(v >> 24), b += (char)(v >> 16), b += (char)(v >> 8), b += (char)v;
        else b += (char)v, b += (char)(v >> 8), b += (char)(v >> 16), b += (char)(v >> 24);
    };
    b += big_endian ? "MM" : "II";
    u16v(42);
    u32v(8);
    // IFD0 at 8: two entries (model, EXIF pointer), then the next-IFD 0.
    const u32 ifd0_end = 8 + 2 + 2 * 12 + 4;
    const u32 model_at = ifd0_end;
    const u32 exif_at = model_at + (u32)model.size() + 1;
    u16v(2);
    u16v(0x0110), u16v(2), u32v((u32)model.size() + 1), u32v(model_at);
    u16v(0x8769), u16v(4), u32v(1), u32v(exif_at);
    u32v(0);
    b += model;
    b += '\0';
    const u32 date_at = exif_at + 2 + 12 + 4;
    u16v(1);
    u16v(date_tag), u16v(2), u32v((u32)date.size() + 1), u32v(date_at);
    u32v(0);
    b += date;
    b += '\0';
    return b;
}

// A JPEG of markers only: SOI, a JFIF APP0, the EXIF APP1 (after `padding`
// bytes of a comment), a start of scan and the end.
std::string jpeg_with(const std::string& tiff, size_t padding = 0) {
    std::string j = "\xFF\xD8";
    j += std::string("\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 18);
    while (padding > 0) {
        size_t n = padding > 60000 ? 60000 : padding;
        j += "\xFF\xFE";
        j += (char)((n + 2) >> 8);
        j += (char)(n + 2);
        j += std::string(n, 'c');
        padding -= n;
    }
    if (!tiff.empty()) {
        const size_t len = tiff.size() + 8;
        j += "\xFF\xE1";
        j += (char)(len >> 8);
        j += (char)len;
        j += std::string("Exif\0\0", 6);
        j += tiff;
    }
    j += std::string("\xFF\xDA\x00\x02\x11\x22\xFF\xD9", 8);
    return j;
}

TEST(Exif, ReadsDatesAndModelsAndSaysWhyNot) {
    struct Case {
        std::string bytes;
        u8 reason;
        const char* model;
        i32 date;  // yyyymmdd, 0 none
    } cases[] = {
        {jpeg_with(tiff_block(false, "Cam One", "2021:07:04 10:11:12")), EXIF_OK, "Cam One", 20210704},
        {jpeg_with(tiff_block(true, "Big End ", "1999:12:31 23:59:59")), EXIF_OK, "Big End", 19991231},
        {tiff_block(true, "Scanner", "2000:01:02 03:04:05"), EXIF_OK, "Scanner", 20000102},
        {jpeg_with(tiff_block(false, "Dcam", "2010:10:10 10:10:10", 0x9004)), EXIF_OK, "Dcam", 20101010},
        {jpeg_with(tiff_block(false, "Mcam", "0000:00:00 00:00:00")), EXIF_NO_DATE, "Mcam", 0},
        {jpeg_with(""), EXIF_NONE, "", 0},
        {"plain text, no picture", EXIF_NOT_IMAGE, "", 0},
        {jpeg_with(tiff_block(false, "Far", "2001:01:01 01:01:01"), 140000), EXIF_TOO_FAR, "", 0},
    };
    for (const Case& c : cases) {
        ExifInfo info;
        exif_read((const u8*)c.bytes.data(), (i64)c.bytes.size(), &info);
        EXPECT_EQ(info.reason, c.reason) << c.model;
        EXPECT_EQ(std::string(info.model, (size_t)info.model_len), c.model);
        EXPECT_EQ(info.has_date ? info.date.year * 10000 + info.date.month * 100 + info.date.day : 0, c.date);
    }
}

TEST(Exif, EveryCutOfAFileIsReadWithinItsBytes) {
    // Each prefix of a good file: the reader must stay inside it (the
    // sanitizer build checks every read) and never claim a date it cut.
    const std::string good = jpeg_with(tiff_block(false, "Cam", "2021:07:04 10:11:12"));
    for (size_t n = 0; n <= good.size(); n++) {
        std::vector<u8> bytes(good.begin(), good.begin() + (long)n);
        ExifInfo info;
        exif_read(bytes.data(), (i64)n, &info);
        if (n < good.size() - 8) {
            EXPECT_FALSE(info.has_date) << n;
        }
    }
    // Offsets that point outside the block.
    std::string bad = tiff_block(false, "Cam", "2021:07:04 10:11:12");
    bad[4] = (char)0xF0;  // IFD0 far away
    ExifInfo info;
    exif_read((const u8*)bad.data(), (i64)bad.size(), &info);
    EXPECT_EQ(info.reason, EXIF_DAMAGED);
    // The EXIF folder claims more entries than the block holds: its date,
    // read before the end was found, is not believed either.
    std::string long_folder = tiff_block(false, "Cam", "2021:07:04 10:11:12");
    const size_t exif_at = 8 + 2 + 2 * 12 + 4 + 4;  // after IFD0 and "Cam\0"
    long_folder[exif_at] = 5;
    exif_read((const u8*)long_folder.data(), (i64)long_folder.size(), &info);
    EXPECT_EQ(info.reason, EXIF_DAMAGED);
    EXPECT_FALSE(info.has_date);
}

TEST_F(FileData, AFileThatChangedIsReadAgain) {
    TempDir dir;
    write_file(dir.file("a.jpg"), jpeg_with(tiff_block(false, "Old cam", "2001:01:01 01:01:01")));
    write_file(dir.file("b.jpg"), jpeg_with(tiff_block(false, "Same", "2002:02:02 02:02:02")));
    drop_files({dir.file("a.jpg"), dir.file("b.jpg")});
    ASSERT_EQ(entry_list.count, 2);
    file_data_load(false);  // rows without selections are not looked at
    EXPECT_EQ(file_data_of(entry_list.items[0].id), nullptr);
    for (i32 i = 0; i < 2; i++) set_sels(i, {{0, 0}});
    file_data_load(true);
    const i32 a = entry_list.items[0].id, b = entry_list.items[1].id;
    ASSERT_NE(file_data_of(a), nullptr);
    EXPECT_EQ(std::string(file_data_of(a)->model), "Old cam");
    // Another model makes another size (the clock may not have moved on):
    // rechecked, a is forgotten and read anew.
    remove_tree(dir.file("a.jpg"));
    write_file(dir.file("a.jpg"), jpeg_with(tiff_block(false, "A newer camera", "2001:01:01 01:01:01")));
    file_data_recheck();
    EXPECT_EQ(file_data_of(a), nullptr);
    ASSERT_NE(file_data_of(b), nullptr);  // unchanged: kept
    file_data_load(true);
    ASSERT_NE(file_data_of(a), nullptr);
    EXPECT_EQ(std::string(file_data_of(a)->model), "A newer camera");
    // A file that went is forgotten too.
    remove_tree(dir.file("b.jpg"));
    file_data_recheck();
    EXPECT_EQ(file_data_of(b), nullptr);
}

TEST_F(FileData, ReadsTheFilesOfSelectedRowsNeverThroughALink) {
    TempDir dir;
    write_file(dir.file("shot.jpg"), jpeg_with(tiff_block(false, "Cam/X", "2021:07:04 10:11:12")));
    write_file(dir.file("late.jpg"), jpeg_with(tiff_block(false, "Late", "2022:01:01 00:00:00"), 20000));
    write_file(dir.file("note.txt"), "hello");
    std::vector<std::string> files = {dir.file("shot.jpg"), dir.file("late.jpg"), dir.file("note.txt")};
    const bool link = make_symlink(dir.file("shot.jpg"), dir.file("link.jpg"));
    if (link) files.push_back(dir.file("link.jpg"));
    drop_files(files);
    ASSERT_EQ(entry_list.count, (i32)files.size());
    for (i32 i = 0; i < entry_list.count; i++) set_sels(i, {{0, 0}});
    ASSERT_TRUE(fill_prepare(to_str("{exif.date:%Y%m%d}_{exif.model}_{size}_")));
    ASSERT_TRUE(fill_reads_exif());
    file_data_load(true);  // fill_prepare reads no file: its caller does
    std::vector<std::string> got;
    std::vector<u8> missing;
    StrBuf out = strbuf_from_bytes(0, nullptr);
    SelectionList sels = {0, 0, nullptr};
    for (i32 i = 0; i < entry_list.count; i++) {
        missing.push_back(fill_row_text(i, &out, &sels));
        got.push_back(from_buf(out));
    }
    strbuf_free(&out);
    selection_list_free(&sels);
    for (i32 i = 0; i < entry_list.count; i++) {
        const std::string old = from_buf(entry_list.items[i].original_name);
        const FileFacts* f = file_data_of(entry_list.items[i].id);
        ASSERT_NE(f, nullptr) << old;
        if (old == "shot.jpg") {
            EXPECT_EQ(got[i].substr(0, 15), "20210704_Cam_X_") << got[i];
            EXPECT_EQ(missing[i], 0);
        } else if (old == "late.jpg") {
            EXPECT_EQ(got[i].substr(0, 14), "20220101_Late_");  // past the first read
        } else if (old == "note.txt") {
            EXPECT_EQ(got[i], "__5_note.txt");
            EXPECT_EQ(f->exif_reason, EXIF_NOT_IMAGE);
            EXPECT_EQ(missing[i], TEMPLATE_MISSING_EXIF_DATE | TEMPLATE_MISSING_EXIF_MODEL);
        } else {
            EXPECT_EQ(old, "link.jpg");
            EXPECT_FALSE(f->has_stat);  // a link is not followed
            EXPECT_FALSE(f->has_exif_date);
        }
    }
}

}  // namespace
