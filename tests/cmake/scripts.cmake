# Scripts replayed by tarnwick-headless; each checks its own outcome through
# tests/scripts/run_script.py (see the comments there).
if(TARGET tarnwick-headless AND NOT CMAKE_CROSSCOMPILING)
  find_package(Python3 COMPONENTS Interpreter QUIET)
  if(Python3_FOUND)
    file(GLOB TARNWICK_SCRIPTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/scripts/*.script)
    foreach(script ${TARNWICK_SCRIPTS})
      get_filename_component(name ${script} NAME_WE)
      add_test(NAME script_${name}
        COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/scripts/run_script.py
          $<TARGET_FILE:tarnwick-headless> ${script})
    endforeach()
  endif()
endif()
