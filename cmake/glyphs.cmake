# glyphs.cmake - the glyphs beyond ASCII: Debian's unifont package turned into
# embedded data at build time by tools/gen_glyphs.py, so the program needs no
# font files. The cross build runs the same generator on the build machine.
# Sets TARNWICK_GLYPH_SOURCE, the generated source to compile into the program.
# Needs TARNWICK_GLYPH_ROOT, the project's top folder.
find_package(Python3 COMPONENTS Interpreter REQUIRED)
find_file(TARNWICK_UNIFONT_HEX unifont.hex PATHS /usr/share/unifont NO_DEFAULT_PATH
  NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(TARNWICK_GLYPH_SOURCE ${CMAKE_BINARY_DIR}/generated/unifont_glyphs.cpp)
add_custom_command(OUTPUT ${TARNWICK_GLYPH_SOURCE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND ${Python3_EXECUTABLE} ${TARNWICK_GLYPH_ROOT}/tools/gen_glyphs.py ${TARNWICK_UNIFONT_HEX}
    ${TARNWICK_GLYPH_SOURCE}
  DEPENDS ${TARNWICK_GLYPH_ROOT}/tools/gen_glyphs.py ${TARNWICK_UNIFONT_HEX}
  COMMENT "Embedding the Unifont glyphs"
  VERBATIM)
