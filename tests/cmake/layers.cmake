# The folders are layers: every #include of the program must point to its own
# folder or to a lower layer (scripts/check_layers.py, HACKING.md).
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  add_test(NAME layer_includes
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/check_layers.py ${CMAKE_SOURCE_DIR})
  add_test(NAME layer_check_refuses_bad_includes
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/layers/check_layers_test.py)
  set_tests_properties(layer_includes layer_check_refuses_bad_includes PROPERTIES LABELS layers)
endif()
