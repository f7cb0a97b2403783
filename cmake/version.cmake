# The program's version, the one place it is written. The main build and the
# fuzz build both include this file, and hand it to the code as
# TARNWICK_VERSION (the title bar, --version, the Windows version resource).
set(TARNWICK_VERSION 2.0.3)
