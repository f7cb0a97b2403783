# win32_tests.cmake - the Windows test suites: GoogleTest built from Debian's
# sources with the cross compiler, and two test programs:
#
#   tarnwick_tests.exe       the Win32 window, desktop and services tests, on
#                            the real Win32 backend;
#   tarnwick_core_tests.exe  the program's own tests (files, Apply, settings,
#                            whole sessions...) on the headless window and the
#                            Win32 services.
#
# Included by CMakeLists.txt on WIN32 with TARNWICK_TEST_SOURCES set to every
# test file; leaves it holding the sources of tarnwick_tests.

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

# The core tests: all but other backends' and the Win32 ones. What Windows
# lacks (links, FIFOs, byte names, chattr) the tests skip themselves.
set(TARNWICK_CORE_TEST_SOURCES ${TARNWICK_TEST_SOURCES})
list(FILTER TARNWICK_CORE_TEST_SOURCES EXCLUDE REGEX ".*/tests/(x11|posix|win32)_[^/]*$")

# tarnwick_tests: the Win32 tests and the shared helpers.
list(FILTER TARNWICK_TEST_SOURCES INCLUDE REGEX ".*/tests/(win32_[^/]*|test_support\\.cpp)$")

add_executable(tarnwick_core_tests ${TARNWICK_CORE_TEST_SOURCES})
target_compile_options(tarnwick_core_tests PRIVATE ${TARNWICK_WARNINGS})
target_link_libraries(tarnwick_core_tests PRIVATE tarnwick_session tarnwick_core tarnwick_headless tarnwick_win32_services
  GTest::gtest GTest::gtest_main)
target_link_options(tarnwick_core_tests PRIVATE -static -static-libgcc -static-libstdc++)
target_compile_definitions(tarnwick_core_tests PRIVATE
  TARNWICK_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  TARNWICK_BINARY_DIR="${CMAKE_BINARY_DIR}"
  TARNWICK_UNIFONT_HEX="${TARNWICK_UNIFONT_HEX}")

# ctest runs the suites through CMAKE_CROSSCOMPILING_EMULATOR (Wine); the
# Windows stage script prepares the Wine prefix first.
add_test(NAME tarnwick_tests_windows COMMAND tarnwick_tests)
add_test(NAME tarnwick_core_tests_windows COMMAND tarnwick_core_tests)
