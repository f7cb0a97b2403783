# win32_resources.cmake - the resources of Tarnwick.exe, compiled by windres:
# the version information from project(... VERSION ...), the icon and the
# manifest. The icon file is exported by tarnwick-icon-export of a Linux build
# (the cross build cannot run its own tools): TARNWICK_ICON_EXPORT names it.
# Without it the program builds without resources (the test builds do).
set(TARNWICK_ICON_EXPORT "" CACHE FILEPATH "tarnwick-icon-export of a Linux build, for the Windows icon")
if(NOT TARNWICK_ICON_EXPORT)
  message(STATUS "Tarnwick.exe without resources (no TARNWICK_ICON_EXPORT)")
  return()
endif()
enable_language(RC)
set(TARNWICK_VERSION_4 "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
set(TARNWICK_ICO ${CMAKE_BINARY_DIR}/resources/tarnwick.ico)
set(TARNWICK_MANIFEST ${CMAKE_BINARY_DIR}/resources/tarnwick.manifest)
configure_file(${CMAKE_SOURCE_DIR}/os/windows/tarnwick.manifest.in ${TARNWICK_MANIFEST} @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/os/windows/tarnwick.rc.in ${CMAKE_BINARY_DIR}/resources/tarnwick.rc @ONLY)
add_custom_command(OUTPUT ${TARNWICK_ICO}
  COMMAND ${TARNWICK_ICON_EXPORT} ico ${TARNWICK_ICO}
  DEPENDS ${TARNWICK_ICON_EXPORT}
  COMMENT "Exporting the Windows icon")
set_source_files_properties(${CMAKE_BINARY_DIR}/resources/tarnwick.rc PROPERTIES
  OBJECT_DEPENDS "${TARNWICK_ICO};${TARNWICK_MANIFEST}")
target_sources(Tarnwick PRIVATE ${CMAKE_BINARY_DIR}/resources/tarnwick.rc)
add_custom_target(tarnwick-windows-icon DEPENDS ${TARNWICK_ICO})
add_dependencies(Tarnwick tarnwick-windows-icon)

# The installer (os/windows/tarnwick.nsi), cross-built by Debian's makensis.
find_program(TARNWICK_MAKENSIS makensis)
if(TARNWICK_MAKENSIS)
  set(TARNWICK_INSTALLER ${CMAKE_BINARY_DIR}/Tarnwick-${PROJECT_VERSION}-setup.exe)
  add_custom_command(OUTPUT ${TARNWICK_INSTALLER}
    COMMAND ${TARNWICK_MAKENSIS} -V2 -DVERSION=${PROJECT_VERSION} -DEXE=$<TARGET_FILE:Tarnwick>
      -DICON=${TARNWICK_ICO} -DOUTFILE=${TARNWICK_INSTALLER} ${CMAKE_SOURCE_DIR}/os/windows/tarnwick.nsi
    DEPENDS Tarnwick ${CMAKE_SOURCE_DIR}/os/windows/tarnwick.nsi ${TARNWICK_ICO}
    COMMENT "Building the installer")
  add_custom_target(tarnwick-installer ALL DEPENDS ${TARNWICK_INSTALLER})
else()
  message(STATUS "No installer (makensis not found)")
endif()
