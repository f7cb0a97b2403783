#!/usr/bin/env python3
# gen_unicode.py - turns the Unicode Character Database of Debian's
# unicode-data package into the tables of base/unicode.cpp: letter case
# (simple and full mappings, case folding), the properties the case rules
# need, and canonical decomposition and composition.
#
# The build runs it (a CMake custom command, cmake/unicode.cmake):
#     python3 tools/gen_unicode.py /usr/share/unicode OUT.cpp
# It reads UnicodeData.txt, SpecialCasing.txt, CaseFolding.txt,
# DerivedCoreProperties.txt and DerivedNormalizationProps.txt. No locale is
# consulted: SpecialCasing's conditional lines are left out (final sigma is a
# rule of base/unicode.cpp; the Turkish and Lithuanian lines never apply).
#
# The output (declared in base/unicode_tables.h):
#   unicode_stage1/2/3  a three-level lookup from a code point to a record
#                       number (code >> 11, then (code >> 5) & 63, then code & 31);
#   unicode_records     deltas of the simple mappings, flags, combining class;
#   unicode_specials    the full mappings that differ from the simple ones;
#   unicode_decompositions, unicode_decomposition_pool
#                       every full canonical decomposition (Hangul syllables
#                       are computed, not listed);
#   unicode_compositions the primary composites by their two parts.
# Before writing, it checks the promise base/unicode.h makes for the clash
# hash: the loose key of a character is that of its decomposition, of its
# full case fold and of its simple upper case. It fails when one does not hold.
# Needs nothing beyond the Python standard library.

import os
import sys

MAX_CODE = 0x110000

F_CASED = 0x01
F_CASE_IGNORABLE = 0x02
F_NONSPACING = 0x04
F_DECOMPOSES = 0x08
F_SPECIAL = 0x10
F_NFC_NO = 0x20
F_NFC_MAYBE = 0x40
F_LOOSE_LONG = 0x80  # its loose key is not its simple fold (of its own combining class)

S_BASE, L_BASE, V_BASE, T_BASE = 0xAC00, 0x1100, 0x1161, 0x11A7
L_COUNT, V_COUNT, T_COUNT = 19, 21, 28
S_COUNT = L_COUNT * V_COUNT * T_COUNT


def data_lines(path):
    with open(path, encoding='utf-8') as f:
        for line in f:
            line = line.split('#', 1)[0].strip()
            if line:
                yield [field.strip() for field in line.split(';')]


def code_range(text):
    if '..' in text:
        a, b = text.split('..')
        return range(int(a, 16), int(b, 16) + 1)
    return range(int(text, 16), int(text, 16) + 1)


def codes(text):
    return [int(c, 16) for c in text.split()] if text else []


def read(folder):
    ucd = {'upper': {}, 'lower': {}, 'title': {}, 'ccc': {}, 'decomposition': {}, 'nonspacing': set()}
    first = None
    for fields in data_lines(os.path.join(folder, 'UnicodeData.txt')):
        code = int(fields[0], 16)
        name, category = fields[1], fields[2]
        if name.endswith(', First>'):
            first = code
            continue
        span = range(first, code + 1) if name.endswith(', Last>') else [code]
        for c in span:
            if category == 'Mn':
                ucd['nonspacing'].add(c)
            if int(fields[3]):
                ucd['ccc'][c] = int(fields[3])
            if fields[5] and not fields[5].startswith('<'):
                ucd['decomposition'][c] = codes(fields[5])
            for key, at in (('upper', 12), ('lower', 13), ('title', 14)):
                if fields[at]:
                    ucd[key][c] = int(fields[at], 16)
            if not fields[14] and fields[12]:
                ucd['title'][c] = int(fields[12], 16)
    ucd['special'] = {}
    for fields in data_lines(os.path.join(folder, 'SpecialCasing.txt')):
        if len(fields) > 4 and fields[4]:
            continue  # conditional: a locale or a context
        code = int(fields[0], 16)
        ucd['special'][code] = {'lower': codes(fields[1]), 'title': codes(fields[2]), 'upper': codes(fields[3])}
    ucd['fold_simple'], ucd['fold_full'] = {}, {}
    for fields in data_lines(os.path.join(folder, 'CaseFolding.txt')):
        code, status, mapping = int(fields[0], 16), fields[1], codes(fields[2])
        if status in ('C', 'S'):
            ucd['fold_simple'][code] = mapping[0]
        if status in ('C', 'F'):
            ucd['fold_full'][code] = mapping
    ucd['cased'], ucd['case_ignorable'] = set(), set()
    for fields in data_lines(os.path.join(folder, 'DerivedCoreProperties.txt')):
        if fields[1] == 'Cased':
            ucd['cased'].update(code_range(fields[0]))
        elif fields[1] == 'Case_Ignorable':
            ucd['case_ignorable'].update(code_range(fields[0]))
    ucd['nfc_no'], ucd['nfc_maybe'], ucd['excluded'] = set(), set(), set()
    for fields in data_lines(os.path.join(folder, 'DerivedNormalizationProps.txt')):
        if fields[1] == 'NFC_QC':
            (ucd['nfc_no'] if fields[2] == 'N' else ucd['nfc_maybe']).update(code_range(fields[0]))
        elif fields[1] == 'Full_Composition_Exclusion':
            ucd['excluded'].update(code_range(fields[0]))
    return ucd


def full_decomposition(ucd, code):
    if S_BASE <= code < S_BASE + S_COUNT:
        i = code - S_BASE
        out = [L_BASE + i // (V_COUNT * T_COUNT), V_BASE + (i % (V_COUNT * T_COUNT)) // T_COUNT]
        if i % T_COUNT:
            out.append(T_BASE + i % T_COUNT)
        return out
    if code not in ucd['decomposition']:
        return [code]
    out = []
    for c in ucd['decomposition'][code]:
        out += full_decomposition(ucd, c)
    return out


def loose_key(ucd, code):
    # base/unicode.cpp: simple upper case, full fold, full decomposition, simple fold.
    out = []
    for c in ucd['fold_full'].get(ucd['upper'].get(code, code), [ucd['upper'].get(code, code)]):
        for d in full_decomposition(ucd, c):
            out.append(ucd['fold_simple'].get(d, d))
    return out


def check_loose_key(ucd):
    def loose(seq):
        out = []
        for c in seq:
            out += loose_key(ucd, c)
        return out

    problems = []
    interesting = set(ucd['decomposition']) | set(ucd['fold_full']) | set(ucd['upper']) | set(ucd['lower'])
    for code in sorted(interesting):
        mine = loose_key(ucd, code)
        for what, seq in (('decomposition', full_decomposition(ucd, code)),
                          ('full fold', ucd['fold_full'].get(code, [code])),
                          ('simple upper case', [ucd['upper'].get(code, code)])):
            if loose(seq) != mine:
                problems.append('U+%04X: its %s has another loose key' % (code, what))
    for code in sorted(interesting):
        for c in loose_key(ucd, code):
            # U+0345 (iota subscript) upper-cases to a capital iota: it
            # has the last class of all, so it stays last either way.
            if code != 0x345 and ucd['ccc'].get(c, 0) != ucd['ccc'].get(code, 0) and ucd['ccc'].get(code, 0):
                problems.append('U+%04X: a mark whose loose key has another class' % code)
    return problems


def records_and_index(ucd):
    record_of = {}
    records = []
    per_code = [0] * MAX_CODE
    specials = {}
    for code in range(MAX_CODE):
        upper, lower = ucd['upper'].get(code, code), ucd['lower'].get(code, code)
        title, fold = ucd['title'].get(code, code), ucd['fold_simple'].get(code, code)
        flags = 0
        if code in ucd['cased']:
            flags |= F_CASED
        if code in ucd['case_ignorable']:
            flags |= F_CASE_IGNORABLE
        if code in ucd['nonspacing']:
            flags |= F_NONSPACING
        if code in ucd['decomposition']:
            flags |= F_DECOMPOSES
        if code in ucd['nfc_no']:
            flags |= F_NFC_NO
        if code in ucd['nfc_maybe']:
            flags |= F_NFC_MAYBE
        full = ucd['special'].get(code, {})
        full_fold = ucd['fold_full'].get(code, [fold])
        mapping = [full.get('upper', [upper]), full.get('lower', [lower]), full.get('title', [title]), full_fold]
        if mapping != [[upper], [lower], [title], [fold]]:
            flags |= F_SPECIAL
            specials[code] = mapping
        # The loose key is most often the simple fold: then the record tells.
        if loose_key(ucd, code) != [fold] or ucd['ccc'].get(fold, 0) != ucd['ccc'].get(code, 0):
            flags |= F_LOOSE_LONG
        record = (upper - code, lower - code, title - code, fold - code, flags, ucd['ccc'].get(code, 0))
        if record not in record_of:
            record_of[record] = len(records)
            records.append(record)
        per_code[code] = record_of[record]
    if len(records) > 0xFFFF:
        raise SystemExit('gen_unicode.py: too many records')
    # Level 3: blocks of 32 record numbers; level 2: blocks of 64 level-3
    # block numbers; level 1: one level-2 block number per 2048 codes.
    stage3, stage3_of = [], {}
    level2_entries = []
    for start in range(0, MAX_CODE, 32):
        block = tuple(per_code[start:start + 32])
        if block not in stage3_of:
            stage3_of[block] = len(stage3) // 32
            stage3.extend(block)
        level2_entries.append(stage3_of[block])
    stage2, stage2_of, stage1 = [], {}, []
    for start in range(0, len(level2_entries), 64):
        block = tuple(level2_entries[start:start + 64])
        if block not in stage2_of:
            stage2_of[block] = len(stage2) // 64
            stage2.extend(block)
        stage1.append(stage2_of[block])
    return records, stage1, stage2, stage3, specials


def table(name, ctype, values, per_line=16):
    lines = ['const %s %s[%d] = {' % (ctype, name, len(values))]
    for i in range(0, len(values), per_line):
        lines.append('    ' + ', '.join(str(v) for v in values[i:i + per_line]) + ',')
    lines.append('};')
    return '\n'.join(lines)


def generate(ucd):
    records, stage1, stage2, stage3, specials = records_and_index(ucd)
    for code, mapping in specials.items():
        if max(len(m) for m in mapping) > 3:
            raise SystemExit('gen_unicode.py: U+%04X maps to more than three characters' % code)
    decompositions = sorted((c, full_decomposition(ucd, c)) for c in ucd['decomposition'])
    pool = []
    decomposition_rows = []
    for code, seq in decompositions:
        decomposition_rows.append('    {%d, %d, %d},' % (code, len(pool), len(seq)))
        pool.extend(seq)
    compositions = []
    for code, parts in ucd['decomposition'].items():
        if len(parts) == 2 and code not in ucd['excluded']:
            compositions.append((parts[0], parts[1], code))
    compositions.sort()
    out = ['// Generated by tools/gen_unicode.py from the Unicode Character Database. Do not edit.',
           '#include "base/unicode_tables.h"', '',
           table('unicode_stage1', 'u16', stage1), '',
           table('unicode_stage2', 'u16', stage2), '',
           table('unicode_stage3', 'u16', stage3), '',
           'const UnicodeRecord unicode_records[%d] = {' % len(records)]
    for r in records:
        out.append('    {{%d, %d, %d, %d}, %d, %d},' % r)
    out.append('};')
    out.append('')
    out.append('const UnicodeSpecial unicode_specials[%d] = {' % len(specials))
    for code in sorted(specials):
        mapping = specials[code]
        lens = ', '.join(str(len(m)) for m in mapping)
        maps = ', '.join('{' + ', '.join(str(c) for c in (m + [0, 0, 0])[:3]) + '}' for m in mapping)
        out.append('    {%d, {%s}, {%s}},' % (code, lens, maps))
    out.append('};')
    out.append('const i32 unicode_special_count = %d;' % len(specials))
    out.append('')
    out.append('const UnicodeDecomposition unicode_decompositions[%d] = {' % len(decomposition_rows))
    out.extend(decomposition_rows)
    out.append('};')
    out.append('const i32 unicode_decomposition_count = %d;' % len(decomposition_rows))
    out.append(table('unicode_decomposition_pool', 'u32', pool))
    out.append('')
    out.append('const UnicodeComposition unicode_compositions[%d] = {' % len(compositions))
    for a, b, c in compositions:
        out.append('    {%d, %d, %d},' % (a, b, c))
    out.append('};')
    out.append('const i32 unicode_composition_count = %d;' % len(compositions))
    size = (2 * (len(stage1) + len(stage2) + len(stage3)) + 20 * len(records) + 52 * len(specials) +
            8 * len(decomposition_rows) + 4 * len(pool) + 12 * len(compositions))
    out.append('// About %d bytes of tables.' % size)
    return '\n'.join(out) + '\n', size


def main():
    if len(sys.argv) != 3:
        raise SystemExit('usage: gen_unicode.py UNICODE_DATA_FOLDER OUT.cpp')
    ucd = read(sys.argv[1])
    problems = check_loose_key(ucd)
    if problems:
        raise SystemExit('gen_unicode.py: the loose key breaks its promise:\n  ' + '\n  '.join(problems[:20]))
    text, size = generate(ucd)
    with open(sys.argv[2] + '.tmp', 'w', encoding='ascii') as f:
        f.write(text)
    os.replace(sys.argv[2] + '.tmp', sys.argv[2])
    print('gen_unicode.py: %d bytes of tables' % size)


if __name__ == '__main__':
    main()
