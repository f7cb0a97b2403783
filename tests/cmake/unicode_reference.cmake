# The Unicode tables against libutf8proc, Python and the database's own
# normalization test (Linux builds: the references are Debian packages).
if(NOT WIN32 AND NOT CMAKE_CROSSCOMPILING)
  find_path(UTF8PROC_INCLUDE_DIR utf8proc.h)
  find_library(UTF8PROC_LIBRARY utf8proc)
  if(UTF8PROC_INCLUDE_DIR AND UTF8PROC_LIBRARY)
    add_executable(tarnwick_unicode_reference
      ${CMAKE_SOURCE_DIR}/tests/unicode_reference/unicode_reference_test.cpp)
    target_compile_options(tarnwick_unicode_reference PRIVATE ${TARNWICK_WARNINGS})
    target_include_directories(tarnwick_unicode_reference SYSTEM PRIVATE ${UTF8PROC_INCLUDE_DIR})
    target_link_libraries(tarnwick_unicode_reference PRIVATE tarnwick_core ${UTF8PROC_LIBRARY}
      GTest::gtest GTest::gtest_main)
    gtest_discover_tests(tarnwick_unicode_reference DISCOVERY_TIMEOUT 60)
  else()
    message(WARNING "libutf8proc-dev is missing: the Unicode reference tests are not built")
  endif()
endif()
