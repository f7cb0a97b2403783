# The committed PNG files and embedded arrays must be what the art in assets/ gives.
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  add_test(NAME embedded_images_match_art
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/gen_images.py --check)
endif()
