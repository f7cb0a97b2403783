// template.cpp - fuzzes the fill template: any bytes as a template, filled
// with fixed values. A template parses or says where it stopped; a filled
// text never holds a byte no file name may hold.
#include <stdint.h>

#include "fuzz/fuzz_support.h"
#include "rename/template.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Template t;
    memset(&t, 0, sizeof t);
    const Str source = {(i64)size, (const char*)data};
    if (!template_parse(source, &t)) {
        FUZZ_CHECK(t.error_offset >= 0 && t.error_offset <= (i32)size);
        FUZZ_CHECK(t.error_len > 0 && t.error_len < TEMPLATE_ERROR_CAPACITY);
        template_free(&t);
        return 0;
    }
    static const char subject[] = "Ab_12 cd.JPG";
    const i32 groups[] = {0, 8, 0, 2, 3, 5, -1, -1};
    FileFacts file;
    memset(&file, 0, sizeof file);
    file.known = file.has_stat = file.has_exif_date = file.has_model = 1;
    file.size = 4096;
    file.mtime = CivilTime{2024, 2, 29, 23, 59, 59};
    file.exif_date = CivilTime{1999, 12, 31, 0, 0, 0};
    memcpy(file.model, "Cam/1", 5);
    file.model_len = 5;
    TemplateValues v;
    memset(&v, 0, sizeof v);
    v.subject = Str{(i64)sizeof subject - 1, subject};
    v.selection = Selection{0, 8};
    v.groups = groups;
    v.group_count = 4;
    v.ordinal = 0x7fffffff;  // the most selections there can be: no counter may overflow
    v.folder_ordinal = 2;
    v.row_index = 0x7fffffff;
    v.old_name = Str{6, "old.tx"};
    v.folder = Str{3, "dir"};
    v.file = &file;
    StrBuf out = strbuf_from_bytes(0, nullptr);
    template_fill(&t, &v, &out);
    for (i64 i = 0; i < out.len; i++) {
        const u8 c = (u8)out.data[i];
        FUZZ_CHECK(c >= 32 && c != 127 && c != '/' && c != '\\' && c != ':' && c != '*' && c != '?' && c != '"' &&
                   c != '<' && c != '>' && c != '|');
    }
    strbuf_free(&out);
    template_free(&t);
    return 0;
}
