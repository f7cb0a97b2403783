# unicode.cmake - the Unicode tables (letter case, folding, normalization):
# Debian's unicode-data package turned into embedded data at build time by
# tools/gen_unicode.py, so no build reads a locale. The cross build runs the
# same generator on the build machine.
# Sets TARNWICK_UNICODE_SOURCE, the generated source to compile into the program.
# Needs TARNWICK_GLYPH_ROOT, the project's top folder.
find_package(Python3 COMPONENTS Interpreter REQUIRED)
find_path(TARNWICK_UNICODE_DATA UnicodeData.txt PATHS /usr/share/unicode NO_DEFAULT_PATH
  NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(TARNWICK_UNICODE_FILES UnicodeData.txt SpecialCasing.txt CaseFolding.txt DerivedCoreProperties.txt
  DerivedNormalizationProps.txt)
list(TRANSFORM TARNWICK_UNICODE_FILES PREPEND ${TARNWICK_UNICODE_DATA}/)
set(TARNWICK_UNICODE_SOURCE ${CMAKE_BINARY_DIR}/generated/unicode_tables.cpp)
add_custom_command(OUTPUT ${TARNWICK_UNICODE_SOURCE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND ${Python3_EXECUTABLE} ${TARNWICK_GLYPH_ROOT}/tools/gen_unicode.py ${TARNWICK_UNICODE_DATA}
    ${TARNWICK_UNICODE_SOURCE}
  DEPENDS ${TARNWICK_GLYPH_ROOT}/tools/gen_unicode.py ${TARNWICK_UNICODE_FILES}
  COMMENT "Generating the Unicode tables"
  VERBATIM)
