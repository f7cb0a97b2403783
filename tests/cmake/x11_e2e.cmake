# X11 backend: unit tests of its pure pieces, and end-to-end runs of the real
# program under the test command's X display.

if(TARGET tarnwick_x11)
  # The pure decoders are tested inside the one test binary (which links the
  # headless window, so the X11 library itself stays out).
  target_sources(tarnwick_tests PRIVATE
    ${CMAKE_SOURCE_DIR}/os/x11_uri_list.cpp
    ${CMAKE_SOURCE_DIR}/os/x11_keys.cpp
    ${CMAKE_SOURCE_DIR}/os/x11_portal.cpp)
  target_link_libraries(tarnwick_tests PRIVATE PkgConfig::DBUS)
  target_include_directories(tarnwick_tests SYSTEM PRIVATE ${X11_INCLUDE_DIR})
else()
  get_target_property(_x11_test_sources tarnwick_tests SOURCES)
  list(FILTER _x11_test_sources EXCLUDE REGEX ".*/tests/x11_[^/]*\\.cpp$")
  set_property(TARGET tarnwick_tests PROPERTY SOURCES ${_x11_test_sources})
endif()

# End-to-end runs need the real program, the headless runner to compare pixels
# with, and python. They share one X display and its one pointer, so they run
# one at a time (RESOURCE_LOCK); without a display they report themselves skipped.
if(TARGET tarnwick AND TARGET tarnwick-headless)
  find_program(TARNWICK_E2E_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
  if(NOT TARNWICK_E2E_PYTHON)
    find_program(TARNWICK_E2E_PYTHON python3)
  endif()
  if(TARNWICK_E2E_PYTHON)
    file(GLOB _x11_e2e_scripts CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/e2e/x11_*_test.py)
    foreach(script ${_x11_e2e_scripts})
      get_filename_component(name ${script} NAME_WE)
      add_test(NAME e2e_${name} COMMAND ${TARNWICK_E2E_PYTHON} ${script} ${CMAKE_BINARY_DIR})
      set_tests_properties(e2e_${name} PROPERTIES
        TIMEOUT 150 RESOURCE_LOCK x11_display SKIP_RETURN_CODE 77)
    endforeach()
  endif()
endif()

# The backend itself against the test command's X display: a program of its
# own, since the unit-test binary links the headless window.
if(TARGET tarnwick_x11)
  add_executable(tarnwick_x11_backend_tests ${CMAKE_SOURCE_DIR}/tests/e2e/x11_backend_test.cpp)
  target_compile_options(tarnwick_x11_backend_tests PRIVATE ${TARNWICK_WARNINGS})
  target_link_libraries(tarnwick_x11_backend_tests PRIVATE tarnwick_core tarnwick_x11 tarnwick_posix
    GTest::gtest GTest::gtest_main)
  add_test(NAME e2e_x11_backend COMMAND tarnwick_x11_backend_tests)

  # Misbehaving peers for the end-to-end scripts: endless INCR transfers, a
  # window manager that refuses sizes.
  add_executable(tarnwick-x11-peer ${CMAKE_SOURCE_DIR}/tests/e2e/x11_peer.cpp)
  target_link_libraries(tarnwick-x11-peer PRIVATE X11::X11)
  set_tests_properties(e2e_x11_backend PROPERTIES TIMEOUT 60 RESOURCE_LOCK x11_display)
endif()
