# X11 backend: unit tests of its pure pieces, and end-to-end runs of the real
# program under the test command's X display.

if(TARGET tarnwick_x11)
  # The pure decoders are tested inside the one test binary (which links the
  # headless window, so the X11 library itself stays out).
  target_sources(tarnwick_tests PRIVATE
    ${CMAKE_SOURCE_DIR}/os/x11_uri_list.cpp
    ${CMAKE_SOURCE_DIR}/os/x11_keys.cpp)
  target_include_directories(tarnwick_tests SYSTEM PRIVATE ${X11_INCLUDE_DIR})
else()
  get_target_property(_x11_test_sources tarnwick_tests SOURCES)
  list(FILTER _x11_test_sources EXCLUDE REGEX ".*/tests/x11_[^/]*\\.cpp$")
  set_property(TARGET tarnwick_tests PROPERTY SOURCES ${_x11_test_sources})
endif()
