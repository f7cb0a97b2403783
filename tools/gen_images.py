#!/usr/bin/env python3
# gen_images.py - turns the pixel art in assets/ into the three embedded PNG images.
#
# Run from anywhere, after editing a file in assets/:  python3 tools/gen_images.py
# It rewrites assets/plain_font.png, assets/outlined_font.png, assets/icon_sheet.png
# and render/embedded_images.cpp; commit them together with the art.
# python3 tools/gen_images.py --check writes nothing and fails when the committed
# outputs differ from what the art gives (the test suite runs this).
#
# Reads: assets/plain_font.txt, assets/outlined_font.txt (12 x 12 cells, one
# character per pixel) and assets/icon_sheet.txt (113 x 23, one character per pixel).
# Every glyph's inked box and every icon's rectangle is checked against the tables
# below before anything is written; a mismatch stops the run with a message and
# leaves the old outputs alone. Needs nothing beyond the Python standard library.

import os
import struct
import sys
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CELL = 12
ATLAS = 16 * CELL

# Inked box of every printable character, left/top/width/height inside its cell, in
# code order from the space (32) to the tilde (126). The outlined boxes include the
# outline. The space is empty (the font builder gives it width 4).
PLAIN_BOXES = """
0/0/4/0 1/1/2/8 1/2/5/3 1/2/8/7 1/1/6/9 1/2/9/7 2/2/7/7 1/1/3/4 1/1/4/9 1/1/4/9 1/3/6/5 1/3/6/5 1/7/3/3 1/5/5/1 1/7/2/2 1/1/5/8
1/1/6/8 1/1/5/8 1/1/6/8 1/1/6/8 1/1/6/8 1/1/6/8 1/1/6/8 1/1/6/8 1/1/6/8 1/1/6/8 1/3/2/6 1/3/3/7 1/3/4/5 1/4/5/3 1/3/4/5 1/1/6/8
1/1/9/8 1/1/7/8 1/1/6/8 1/1/7/8 1/1/7/8 1/1/6/8 1/1/6/8 1/1/7/8 1/1/6/8 1/1/4/8 1/1/5/8 1/1/6/8 1/1/5/8 1/1/8/8 1/1/7/8 1/1/8/8
1/1/6/8 1/1/8/10 1/1/6/8 1/1/6/8 1/1/6/8 1/1/6/8 1/1/8/8 1/1/8/8 1/1/7/8 1/1/8/8 1/1/6/8 1/1/3/9 1/1/5/8 3/1/3/9 1/1/6/3 1/8/6/1
1/1/4/3 1/3/6/6 1/1/6/8 1/3/6/6 1/1/6/8 1/3/6/6 1/1/5/8 1/3/6/8 1/1/6/8 1/1/3/8 1/1/3/10 1/1/6/8 1/1/3/8 1/3/8/6 1/3/6/6 1/3/6/6
1/3/6/8 1/3/6/8 1/3/5/6 1/3/6/6 1/2/5/7 1/3/6/6 1/3/6/6 1/3/8/6 1/3/6/6 1/3/6/8 1/3/5/6 1/1/4/9 1/1/2/9 2/1/4/9 1/4/7/2
"""
OUTLINED_BOXES = """
0/0/4/0 0/0/3/10 0/1/5/5 0/1/9/9 0/0/7/11 0/1/10/9 1/1/8/9 0/0/4/6 0/0/5/11 0/0/5/11 0/2/7/7 0/2/7/7 0/6/4/5 0/4/6/3 0/7/3/3 0/0/6/10
0/0/7/10 0/0/6/10 0/0/7/10 0/0/7/10 0/0/7/10 0/0/7/10 0/0/7/10 0/0/7/10 0/0/7/10 0/0/7/10 0/2/3/8 0/2/4/9 0/2/5/7 0/3/6/5 0/2/5/7 0/0/7/10
0/0/10/10 0/0/8/10 0/0/7/10 0/0/8/10 0/0/8/10 0/0/7/10 0/0/7/10 0/0/8/10 0/0/7/10 0/0/5/10 0/0/6/10 0/0/7/10 0/0/6/10 0/0/9/10 0/0/8/10 0/0/9/10
0/0/7/10 0/0/9/12 0/0/7/10 0/0/7/10 0/0/7/10 0/0/7/10 0/0/9/10 0/0/9/10 0/0/8/10 0/0/9/10 0/0/7/10 0/0/4/11 0/0/6/10 2/0/4/11 0/0/7/5 0/7/6/3
0/0/5/5 0/2/7/8 0/0/7/10 0/2/7/8 0/0/7/10 0/2/7/8 0/0/6/10 0/2/7/10 0/0/7/10 0/0/4/10 0/0/4/12 0/0/7/10 0/0/4/10 0/2/9/8 0/2/7/8 0/2/7/8
0/2/7/10 0/2/7/10 0/2/5/8 0/2/7/8 0/1/6/9 0/2/7/8 0/2/7/8 0/2/9/8 0/2/7/8 0/2/7/10 0/2/6/8 0/0/5/11 0/0/3/11 1/0/5/11 0/3/8/4
"""
PLAIN_MISSING_BOX = (1, 1, 7, 8)
OUTLINED_MISSING_BOX = (0, 0, 8, 10)
PLAIN_MAX_WIDTH = 9
OUTLINED_MAX_WIDTH = 10
SPACE_WIDTH = 4
SWATCH_FIRST, SWATCH_LAST = 240, 252
# Cells past ASCII with art of their own: the marks of the accented Latin
# letters (grave, acute, circumflex, tilde, macron, breve, dot above,
# diaeresis, ring above, double acute, caron, cedilla, ogonek), the dotless
# i and j that carry a mark, and the Latin letters that are no letter with a
# mark (O, o, L, l, D, d, H, h, T, t with a stroke, Eth, AE, OE, sharp s,
# eth, Thorn, Eng). Their inked boxes, as above:
ART_FIRST, ART_LAST = 128, 163
PLAIN_ART_BOXES = """
1/1/3/2 2/1/3/2 2/1/5/2 1/1/6/2 1/1/6/1 1/1/6/2 1/1/2/1 1/1/5/1 1/1/4/3 1/1/6/2 1/1/5/2 1/1/3/2 1/1/3/2 1/3/3/6 1/3/3/8 1/1/8/8 1/3/6/6 1/1/5/8 1/1/4/8 1/1/8/8 1/1/8/8 1/1/6/8 1/1/7/8 1/1/7/8 1/1/5/8 1/2/4/7 1/1/7/8 1/3/8/6 1/1/7/8 1/3/8/6 1/1/6/8 1/1/6/8 1/1/6/8 1/1/6/10 1/1/6/10 1/3/6/8
"""
OUTLINED_ART_BOXES = """
0/0/4/4 0/0/4/4 0/0/5/4 0/0/7/4 0/0/6/3 0/0/6/4 0/0/3/3 0/0/5/3 0/0/5/5 0/0/6/4 0/0/5/4 0/0/4/4 0/0/4/4 0/2/4/8 0/2/4/10 0/0/9/10 0/2/8/8 0/0/7/10 0/0/6/10 0/0/9/10 0/0/9/10 0/0/8/10 0/0/9/10 0/0/8/10 0/0/7/10 0/1/6/9 0/0/9/10 0/2/9/8 0/0/9/10 0/2/9/8 0/0/7/10 0/0/7/10 0/0/7/10 0/0/7/12 0/0/7/12 0/2/7/10
"""

# Palettes. Index 0 is transparent in every image, index 1 too in the icon sheet.
SWATCH = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0), (0, 255, 255), (255, 0, 255),
          (0, 0, 0), (10, 10, 10), (50, 50, 50), (100, 100, 100), (150, 150, 150),
          (200, 200, 200), (250, 250, 250)]
PLAIN_PALETTE = [(0, 0, 0), (255, 255, 255)] + SWATCH
# The outlined atlas already has black at index 1 (the outline), so its swatch has
# twelve entries of its own and the black swatch cell uses index 1.
OUTLINED_PALETTE = [(0, 0, 0), (0, 0, 0), (255, 255, 255)] + [c for c in SWATCH if c != (0, 0, 0)]
ICON_PALETTE = [(0, 0, 0), (0, 0, 0), (0, 0, 0), (210, 210, 210), (255, 255, 255), (135, 135, 135)]
PLAIN_TRANSPARENT = 1    # number of leading palette entries that are transparent
OUTLINED_TRANSPARENT = 1
ICON_TRANSPARENT = 2

ICON_W, ICON_H = 113, 23
# Characters of assets/icon_sheet.txt and their palette index.
ICON_INKS = {'.': 0, '@': 2, 'o': 3, '#': 4, '+': 5}
# name: (x, y, w, h, inked box when it is not the whole rectangle)
ICONS = {
    'ICON_APP': (0, 0, 24, 21, None),
    'ICON_PIN': (26, 0, 11, 11, None),
    'ICON_MINIMIZE': (39, 8, 12, 3, None),
    'ICON_WINDOWIZE': (53, 0, 14, 12, None),
    'ICON_MAXIMIZE': (69, 0, 14, 12, None),
    'ICON_FULLSCREEN': (85, 0, 14, 14, None),
    'ICON_CLOSE': (101, 0, 12, 12, None),
    'ICON_DELETE_ROW': (26, 16, 7, 7, None),
    'ICON_UNCHECKED': (35, 19, 8, 2, None),
    'ICON_CHECKED': (44, 16, 10, 7, (45, 16, 9, 7)),
}

errors = []


def fail(message):
    errors.append(message)


def parse_boxes(text):
    boxes = [tuple(int(v) for v in item.split('/')) for item in text.split()]
    assert len(boxes) == 95
    return {32 + i: box for i, box in enumerate(boxes)}


def parse_art_boxes(text):
    boxes = [tuple(int(v) for v in item.split('/')) for item in text.split()]
    assert len(boxes) == ART_LAST - ART_FIRST + 1
    return boxes


def read_font_art(path):
    """Returns {code: 12 x 12 list of bools} plus the 'missing' cell under key None."""
    cells = {}
    key = 'none'
    rows = []
    with open(path) as f:
        lines = f.read().split('\n')
    for number, line in enumerate(lines, 1):
        line = line.rstrip()
        if line.startswith('#') and not rows and key == 'none':
            continue  # the header comment
        if line.startswith('cell '):
            word = line.split()[1]
            key = None if word == 'missing' else int(word)
            if key in cells:
                fail('%s:%d: cell %s given twice' % (path, number, word))
            rows = []
            cells[key] = rows
            continue
        if not line:
            continue
        if key == 'none':
            fail('%s:%d: pixels before the first cell line' % (path, number))
            continue
        if len(line) != CELL or set(line) - set('.#'):
            fail('%s:%d: a cell row is 12 characters of . and #' % (path, number))
            continue
        rows.append([ch == '#' for ch in line])
    for key, rows in cells.items():
        if len(rows) != CELL:
            fail('%s: cell %s has %d rows, not 12' % (path, key, len(rows)))
    for code in list(range(32, 127)) + list(range(ART_FIRST, ART_LAST + 1)):
        if code not in cells:
            fail('%s: cell %d (%r) is missing' % (path, code, chr(code)))
    if None not in cells:
        fail('%s: the "cell missing" box is missing' % path)
    return cells


def outline(strokes):
    """Stroke pixels become 2, the empty pixels touching one side by side become 1."""
    out = [[0] * CELL for _ in range(CELL)]
    for y in range(CELL):
        for x in range(CELL):
            if strokes[y][x]:
                out[y][x] = 2
            elif any(0 <= y + dy < CELL and 0 <= x + dx < CELL and strokes[y + dy][x + dx]
                     for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))):
                out[y][x] = 1
    return out


def box_of(pixels, x0, y0, w, h):
    """Tight box (left, top, w, h) of the nonzero pixels, relative to (x0, y0)."""
    xs = [x for y in range(y0, y0 + h) for x in range(x0, x0 + w) if pixels[y][x]]
    ys = [y for y in range(y0, y0 + h) for x in range(x0, x0 + w) if pixels[y][x]]
    if not xs:
        return (0, 0, 0, 0)
    return (min(xs) - x0, min(ys) - y0, max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)


def has_art(g):
    return 32 <= g <= 126 or ART_FIRST <= g <= ART_LAST


def build_atlas(cells, outlined):
    """Paints the 16 x 16 grid of cells into a 192 x 192 list of palette indices."""
    atlas = [[0] * ATLAS for _ in range(ATLAS)]
    for g in range(256):
        strokes = cells.get(g) if has_art(g) else cells.get(None)
        if strokes is None or len(strokes) != CELL:
            continue
        if outlined:
            # A stroke on the cell border would lose its outline to the next cell.
            if any(strokes[0]) or any(strokes[-1]) or any(r[0] or r[-1] for r in strokes):
                fail('outlined cell %d: a stroke touches the cell border' % g)
            pixels = outline(strokes)
        else:
            pixels = [[1 if p else 0 for p in row] for row in strokes]
        if SWATCH_FIRST <= g <= SWATCH_LAST:
            colour = SWATCH[g - SWATCH_FIRST]
            palette = OUTLINED_PALETTE if outlined else PLAIN_PALETTE
            stroke_index = 1 if outlined and colour == (0, 0, 0) else \
                palette.index(colour, 3 if outlined else 2)
            pixels = [[stroke_index if p == (2 if outlined else 1) else p for p in row] for row in pixels]
        cx, cy = (g % 16) * CELL, (g // 16) * CELL
        for y in range(CELL):
            atlas[cy + y][cx:cx + CELL] = pixels[y]
    return atlas


def check_atlas(name, atlas, boxes, art_boxes, missing_box, max_width):
    widest = 0
    for g in range(256):
        cx, cy = (g % 16) * CELL, (g // 16) * CELL
        got = box_of(atlas, cx, cy, CELL, CELL)
        want = boxes[g] if 32 <= g <= 126 else art_boxes[g - ART_FIRST] if has_art(g) else missing_box
        if g == 32:
            want = (0, 0, 0, 0)
        if got != want:
            label = repr(chr(g)) if 32 <= g <= 126 else 'art' if has_art(g) else 'box'
            fail('%s cell %d %s: inked box %d/%d/%d/%d, wanted %d/%d/%d/%d'
                 % ((name, g, label) + got + want))
        widest = max(widest, SPACE_WIDTH if g == 32 else got[2])
    if widest != max_width:
        fail('%s: widest glyph is %d, wanted %d' % (name, widest, max_width))


def read_icon_art(path):
    with open(path) as f:
        rows = [line.rstrip('\n') for line in f if not line.startswith(';')]
    rows = [r for r in rows if r]
    if len(rows) != ICON_H:
        fail('%s: %d rows, wanted %d' % (path, len(rows), ICON_H))
    pixels = []
    for number, row in enumerate(rows):
        if len(row) != ICON_W or set(row) - set(ICON_INKS):
            fail('%s: row %d must be %d characters of %s' % (path, number, ICON_W, ''.join(ICON_INKS)))
            row = (row + '.' * ICON_W)[:ICON_W]
        pixels.append([ICON_INKS.get(ch, 0) for ch in row])
    return pixels


def check_icons(pixels):
    if len(pixels) != ICON_H:
        return
    covered = [[False] * ICON_W for _ in range(ICON_H)]
    for name, (x, y, w, h, inked) in ICONS.items():
        for yy in range(y, y + h):
            for xx in range(x, x + w):
                covered[yy][xx] = True
                if name != 'ICON_APP' and pixels[yy][xx] not in (0, 4):
                    fail('%s: only white ink, at %d,%d' % (name, xx, yy))
        got = box_of(pixels, x, y, w, h)
        got = (got[0] + x, got[1] + y, got[2], got[3])
        want = inked or (x, y, w, h)
        if got != want:
            fail('%s: inked box %d,%d,%d,%d, wanted %d,%d,%d,%d' % ((name,) + got + want))
    for yy in range(ICON_H):
        for xx in range(ICON_W):
            if pixels[yy][xx] and not covered[yy][xx]:
                fail('icon sheet: ink outside every icon at %d,%d' % (xx, yy))


def png_chunk(kind, data):
    body = kind + data
    return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xffffffff)


def png_4bit(pixels, palette, transparent):
    """Indexed colour, 4 bits per pixel, no interlace; the first `transparent`
    entries get alpha 0 and every other entry stays opaque (tRNS lists only them)."""
    h, w = len(pixels), len(pixels[0])
    raw = bytearray()
    for row in pixels:
        raw.append(0)  # filter: none
        padded = row + [0] * (w % 2)
        for i in range(0, len(padded), 2):
            raw.append(padded[i] << 4 | padded[i + 1])
    ihdr = struct.pack('>IIBBBBB', w, h, 4, 3, 0, 0, 0)
    plte = b''.join(struct.pack('BBB', *c) for c in palette)
    return (b'\x89PNG\r\n\x1a\n' + png_chunk(b'IHDR', ihdr) + png_chunk(b'PLTE', plte)
            + png_chunk(b'tRNS', bytes(transparent)) + png_chunk(b'IDAT', zlib.compress(bytes(raw), 9))
            + png_chunk(b'IEND', b''))


def c_array(name, data):
    lines = ['extern const unsigned char %s[] = {' % name]
    for i in range(0, len(data), 16):
        lines.append('    ' + ' '.join('0x%02x,' % b for b in data[i:i + 16]))
    lines.append('};')
    lines.append('extern const i32 %s_size = %d;' % (name, len(data)))
    return '\n'.join(lines) + '\n'


def main():
    assets = os.path.join(ROOT, 'assets')
    plain_cells = read_font_art(os.path.join(assets, 'plain_font.txt'))
    outlined_cells = read_font_art(os.path.join(assets, 'outlined_font.txt'))
    icon_pixels = read_icon_art(os.path.join(assets, 'icon_sheet.txt'))
    if errors:
        sys.exit('\n'.join(errors))

    plain = build_atlas(plain_cells, outlined=False)
    outlined = build_atlas(outlined_cells, outlined=True)
    check_atlas('plain', plain, parse_boxes(PLAIN_BOXES), parse_art_boxes(PLAIN_ART_BOXES), PLAIN_MISSING_BOX,
                PLAIN_MAX_WIDTH)
    check_atlas('outlined', outlined, parse_boxes(OUTLINED_BOXES), parse_art_boxes(OUTLINED_ART_BOXES),
                OUTLINED_MISSING_BOX, OUTLINED_MAX_WIDTH)
    check_icons(icon_pixels)
    if errors:
        sys.exit('\n'.join(errors))

    images = [('plain_font', png_4bit(plain, PLAIN_PALETTE, PLAIN_TRANSPARENT)),
              ('outlined_font', png_4bit(outlined, OUTLINED_PALETTE, OUTLINED_TRANSPARENT)),
              ('icon_sheet', png_4bit(icon_pixels, ICON_PALETTE, ICON_TRANSPARENT))]
    source = ['// embedded_images.cpp - generated by tools/gen_images.py from assets/; do not edit.',
              '#include "render/embedded_images.h"', '']
    source += [c_array(name + '_png', data) for name, data in images]
    outputs = [(os.path.join(assets, name + '.png'), data) for name, data in images]
    outputs.append((os.path.join(ROOT, 'render', 'embedded_images.cpp'), '\n'.join(source).encode()))

    if '--check' in sys.argv[1:]:
        stale = []
        for path, data in outputs:
            try:
                with open(path, 'rb') as f:
                    same = f.read() == data
            except OSError:
                same = False
            if not same:
                stale.append(os.path.relpath(path, ROOT))
        if stale:
            sys.exit('out of date with assets/ (run tools/gen_images.py): ' + ', '.join(stale))
        print('all images match their art')
        return
    for path, data in outputs:
        with open(path, 'wb') as f:
            f.write(data)
    for name, data in images:
        print('%s.png: %d bytes' % (name, len(data)))


if __name__ == '__main__':
    main()
