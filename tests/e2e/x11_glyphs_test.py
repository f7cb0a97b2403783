#!/usr/bin/env python3
"""Names beyond ASCII in the real program: rows of French, Russian and
Japanese names show the same pixels as the headless program; a click lands
after two wide characters, typed Japanese and an accented letter arrive
through the X input method and are drawn the same, and Apply writes them."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from x11_harness import run  # noqa: E402

APPLY = (350, 56)          # "Apply changes"
NEUTRAL = (700, 450)       # over nothing that reacts to hovering
AFTER_NIHON = (350, 226)   # row 2 of the new names, column 4: after 日本


def test(s):
    names = ["caf\u00e9.txt", "\u0416\u0451\u043b\u0442\u044b\u0439.txt", "\u65e5\u672c.txt"]
    folder = s.make_files("files", names)
    s.start_program(args=names, beside=False, cwd=folder)
    s.move(*NEUTRAL)
    folder2 = s.make_files("files2", names)
    given = "args " + " ".join('"%s"' % os.path.join(folder2, n) for n in names)
    s.expect_pixels(s.headless_shot([given, "move %d %d" % NEUTRAL]))

    s.click(*AFTER_NIHON)
    s.type("\u8a9e\u00e9")  # 語é
    s.move(*NEUTRAL)
    s.expect_pixels(s.headless_shot([given, "click %d %d" % AFTER_NIHON, "type \u8a9e\u00e9",
                                     "move %d %d" % NEUTRAL]))

    s.click(*APPLY)
    s.move(*NEUTRAL)
    s.expect_files(folder, {names[0]: "contents of " + names[0], names[1]: "contents of " + names[1],
                            "\u65e5\u672c\u8a9e\u00e9.txt": "contents of " + names[2]})


run(test)
