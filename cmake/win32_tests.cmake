# win32_tests.cmake - the Windows test suite: GoogleTest built from Debian's
# sources with the cross compiler, and the list of test files cut down to
# those that build and mean something on Windows.
#
# Included by CMakeLists.txt on WIN32 with TARNWICK_TEST_SOURCES set. Files
# that use POSIX-only calls or the headless backend stay out; their content is
# watched, so adding such an include later moves a file out at the next build.

set(TARNWICK_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources for the cross build")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
add_subdirectory(${TARNWICK_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
foreach(t gtest gtest_main gmock gmock_main)
  if(TARGET ${t} AND NOT TARGET GTest::${t})
    add_library(GTest::${t} ALIAS ${t})
  endif()
endforeach()

# Files for other backends by name; the rest by what they include.
set(TARNWICK_WIN32_EXCLUDED_TESTS "")
foreach(f ${TARNWICK_TEST_SOURCES})
  if(f MATCHES "/tests/(x11|posix|headless)_[^/]*$")
    list(APPEND TARNWICK_WIN32_EXCLUDED_TESTS ${f})
  endif()
endforeach()
set(TARNWICK_POSIX_ONLY_MARKERS
  "os/headless" "os/posix_" "os/x11_" "<unistd.h>" "<dirent.h>" "<sys/" "<fcntl.h>" "<pwd.h>")
foreach(f ${TARNWICK_TEST_SOURCES})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${f})
  file(READ ${f} content)
  foreach(marker ${TARNWICK_POSIX_ONLY_MARKERS})
    string(FIND "${content}" "${marker}" at)
    if(at GREATER -1)
      list(APPEND TARNWICK_WIN32_EXCLUDED_TESTS ${f})
      break()
    endif()
  endforeach()
endforeach()
# A test header with such an include, or whose helper source was left out,
# takes the tests that include it along; test_support.cpp is the exception:
# win32_test_support.cpp stands in for it.
set(TARNWICK_WIN32_EXCLUDED_HEADERS "")
file(GLOB TARNWICK_TEST_HEADERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*.h)
foreach(h ${TARNWICK_TEST_HEADERS})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${h})
  get_filename_component(stem ${h} NAME_WE)
  file(READ ${h} content)
  foreach(marker ${TARNWICK_POSIX_ONLY_MARKERS})
    string(FIND "${content}" "${marker}" at)
    if(at GREATER -1)
      list(APPEND TARNWICK_WIN32_EXCLUDED_HEADERS ${stem})
      break()
    endif()
  endforeach()
endforeach()
foreach(helper ${TARNWICK_WIN32_EXCLUDED_TESTS})
  get_filename_component(stem ${helper} NAME_WE)
  if(NOT stem MATCHES "_test$" AND NOT stem STREQUAL "test_support")
    list(APPEND TARNWICK_WIN32_EXCLUDED_HEADERS ${stem})
  endif()
endforeach()
foreach(stem ${TARNWICK_WIN32_EXCLUDED_HEADERS})
  foreach(f ${TARNWICK_TEST_SOURCES})
    file(READ ${f} content)
    string(FIND "${content}" "\"tests/${stem}.h\"" at)
    if(at GREATER -1)
      list(APPEND TARNWICK_WIN32_EXCLUDED_TESTS ${f})
    endif()
  endforeach()
endforeach()
if(TARNWICK_WIN32_EXCLUDED_TESTS)
  list(REMOVE_DUPLICATES TARNWICK_WIN32_EXCLUDED_TESTS)
  list(REMOVE_ITEM TARNWICK_TEST_SOURCES ${TARNWICK_WIN32_EXCLUDED_TESTS})
  foreach(f ${TARNWICK_WIN32_EXCLUDED_TESTS})
    get_filename_component(n ${f} NAME)
    message(STATUS "Windows test suite leaves out ${n}")
  endforeach()
endif()

# ctest runs the suite through CMAKE_CROSSCOMPILING_EMULATOR (Wine); the
# Windows stage script prepares the Wine prefix first.
add_test(NAME tarnwick_tests_windows COMMAND tarnwick_tests)
