// exif.cpp - the EXIF reader (exif.h). A JPEG is walked marker by marker up
// to its APP1 "Exif" segment or the start of the picture data; a TIFF file is
// an EXIF block itself. Inside, IFD0 gives the model and the pointer to the
// EXIF IFD, which gives the dates. Every read goes through get16/get32, which
// check it against the block.
#include "rename/exif.h"

#include <string.h>

namespace {

struct Block {
    const u8* data;
    u32 size;
    bool big_endian;
};

bool get16(const Block& b, u32 at, u32* out) {
    if (at > b.size || b.size - at < 2) return false;
    const u8* p = b.data + at;
    *out = b.big_endian ? (u32)(p[0] << 8 | p[1]) : (u32)(p[1] << 8 | p[0]);
    return true;
}

bool get32(const Block& b, u32 at, u32* out) {
    if (at > b.size || b.size - at < 4) return false;
    const u8* p = b.data + at;
    *out = b.big_endian ? ((u32)p[0] << 24 | (u32)p[1] << 16 | (u32)p[2] << 8 | p[3])
                        : ((u32)p[3] << 24 | (u32)p[2] << 16 | (u32)p[1] << 8 | p[0]);
    return true;
}

enum : u32 {
    TAG_MODEL = 0x0110,
    TAG_EXIF_IFD = 0x8769,
    TAG_DATE_ORIGINAL = 0x9003,
    TAG_DATE_DIGITIZED = 0x9004,
    TYPE_ASCII = 2,
    TYPE_LONG = 4,
};

// An ASCII value's bytes: inline when 4 or fewer, else at its offset.
bool ascii_value(const Block& b, u32 entry, const u8** text, u32* len) {
    u32 count = 0, offset = 0;
    if (!get32(b, entry + 4, &count)) return false;
    if (count <= 4) {
        offset = entry + 8;
    } else if (!get32(b, entry + 8, &offset)) {
        return false;
    }
    if (offset > b.size || b.size - offset < count) return false;
    *text = b.data + offset;
    *len = count;
    return true;
}

bool two_digits(const u8* p, u8* out) {
    if (p[0] < '0' || p[0] > '9' || p[1] < '0' || p[1] > '9') return false;
    *out = (u8)((p[0] - '0') * 10 + (p[1] - '0'));
    return true;
}

// "YYYY:MM:DD HH:MM:SS"; the all-zero date cameras write when they do not know is none.
bool parse_date(const u8* p, u32 len, CivilTime* t) {
    if (len < 19) return false;
    u8 hi, lo;
    if (!two_digits(p, &hi) || !two_digits(p + 2, &lo)) return false;
    t->year = hi * 100 + lo;
    if (p[4] != ':' || p[7] != ':' || (p[10] != ' ' && p[10] != 'T') || p[13] != ':' || p[16] != ':') return false;
    if (!two_digits(p + 5, &t->month) || !two_digits(p + 8, &t->day) || !two_digits(p + 11, &t->hour) ||
        !two_digits(p + 14, &t->minute) || !two_digits(p + 17, &t->second))
        return false;
    if (t->month < 1 || t->month > 12 || t->day < 1 || t->day > 31 || t->hour > 23 || t->minute > 59 || t->second > 60)
        return false;
    return true;
}

// One folder of tags. ifd0: looks for the model and the EXIF pointer; else the dates.
bool read_ifd(const Block& b, u32 at, bool ifd0, ExifInfo* out, u32* exif_ifd) {
    u32 count = 0;
    if (!get16(b, at, &count)) return false;
    if (count > EXIF_IFD_LIMIT) count = EXIF_IFD_LIMIT;
    u8 date_rank = 0;  // 2: the original, 1: digitized
    for (u32 i = 0; i < count; i++) {
        const u32 entry = at + 2 + 12 * i;
        u32 tag = 0, type = 0;
        if (!get16(b, entry, &tag) || !get16(b, entry + 2, &type)) return false;
        const u8* text = nullptr;
        u32 len = 0;
        if (ifd0 && tag == TAG_MODEL && type == TYPE_ASCII && ascii_value(b, entry, &text, &len)) {
            while (len > 0 && (text[len - 1] == 0 || text[len - 1] == ' ')) len--;
            u32 n = 0;
            for (u32 k = 0; k < len && n + 1 < sizeof out->model; k++) {
                if (text[k] == 0) break;
                out->model[n++] = (char)text[k];
            }
            out->model_len = (i32)n;
            out->has_model = n > 0;
        } else if (ifd0 && tag == TAG_EXIF_IFD && (type == TYPE_LONG || type == 13)) {
            get32(b, entry + 8, exif_ifd);
        } else if (!ifd0 && (tag == TAG_DATE_ORIGINAL || tag == TAG_DATE_DIGITIZED) && type == TYPE_ASCII &&
                   ascii_value(b, entry, &text, &len)) {
            const u8 rank = tag == TAG_DATE_ORIGINAL ? 2 : 1;
            CivilTime t;
            if (rank > date_rank && parse_date(text, len, &t)) {
                out->date = t;
                out->has_date = 1;
                date_rank = rank;
            }
        }
    }
    return true;
}

void read_tiff(const u8* data, u32 size, ExifInfo* out) {
    Block b = {data, size, false};
    if (size < 8) {
        out->reason = EXIF_DAMAGED;
        return;
    }
    if (data[0] == 'M' && data[1] == 'M') b.big_endian = true;
    else if (!(data[0] == 'I' && data[1] == 'I')) {
        out->reason = EXIF_DAMAGED;
        return;
    }
    u32 magic = 0, ifd0 = 0, exif_ifd = 0;
    if (!get16(b, 2, &magic) || magic != 42 || !get32(b, 4, &ifd0) || !read_ifd(b, ifd0, true, out, &exif_ifd)) {
        out->reason = EXIF_DAMAGED;
        return;
    }
    if (exif_ifd != 0 && exif_ifd != ifd0 && !read_ifd(b, exif_ifd, false, out, &exif_ifd)) {
        // A folder of tags that runs out of the block: nothing of it is believed.
        out->reason = EXIF_DAMAGED;
        out->has_date = 0;
        memset(&out->date, 0, sizeof out->date);
        return;
    }
    out->reason = out->has_date ? EXIF_OK : EXIF_NO_DATE;
}

}  // namespace

void exif_read(const u8* data, i64 size, ExifInfo* out) {
    memset(out, 0, sizeof *out);
    if (!data || size < 4) {
        out->reason = EXIF_NOT_IMAGE;
        return;
    }
    // Never more than the first EXIF_READ_LIMIT bytes, whatever was read.
    const u32 n = size > EXIF_READ_LIMIT ? (u32)EXIF_READ_LIMIT : (u32)size;
    if ((data[0] == 'I' && data[1] == 'I' && data[2] == 42 && data[3] == 0) ||
        (data[0] == 'M' && data[1] == 'M' && data[2] == 0 && data[3] == 42)) {
        read_tiff(data, n, out);
        return;
    }
    if (data[0] != 0xFF || data[1] != 0xD8) {
        out->reason = EXIF_NOT_IMAGE;
        return;
    }
    u32 at = 2;
    for (;;) {
        // Fill bytes (0xFF) may come before a marker.
        while (at < n && data[at] == 0xFF && at + 1 < n && data[at + 1] == 0xFF) at++;
        if (at + 4 > n) {
            out->reason = at + 4 > EXIF_READ_LIMIT ? EXIF_TOO_FAR : EXIF_CUT;
            out->need = at + 4;
            return;
        }
        if (data[at] != 0xFF) {
            out->reason = EXIF_DAMAGED;
            return;
        }
        const u8 marker = data[at + 1];
        if (marker == 0xD9 || marker == 0xDA) {  // the end, or the picture data: no EXIF before it
            out->reason = EXIF_NONE;
            return;
        }
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {  // markers without a length
            at += 2;
            continue;
        }
        const u32 length = (u32)(data[at + 2] << 8 | data[at + 3]);
        if (length < 2) {
            out->reason = EXIF_DAMAGED;
            return;
        }
        const u32 end = at + 2 + length;
        if (marker == 0xE1 && length >= 8) {
            if (end > n) {
                out->reason = end > EXIF_READ_LIMIT ? EXIF_TOO_FAR : EXIF_CUT;
                out->need = end;
                return;
            }
            if (memcmp(data + at + 4, "Exif\0\0", 6) == 0) {
                read_tiff(data + at + 10, length - 8, out);
                return;
            }
        }
        at = end;
    }
}

const char* exif_reason_text(u8 reason) {
    switch (reason) {
    case EXIF_OK:
        return "EXIF read";
    case EXIF_NOT_IMAGE:
        return "not a JPEG or TIFF file";
    case EXIF_NONE:
        return "no EXIF block in the file";
    case EXIF_DAMAGED:
        return "the EXIF block is damaged";
    case EXIF_NO_DATE:
        return "no date taken in the EXIF block";
    case EXIF_CUT:
        return "the file ends inside its EXIF block";
    case EXIF_TOO_FAR:
        return "the EXIF block lies beyond the first 128 KiB";
    default:
        return "no EXIF data";
    }
}
