# Installation of the X11 program: the executable, its desktop entry and the
# application icon, exported from the embedded icon sheet at build time.
include(GNUInstallDirs)

# tarnwick-icon-export is defined in CMakeLists.txt.

set(_tarnwick_icon_files)
foreach(size 24 48)
  set(_icon ${CMAKE_BINARY_DIR}/icons/${size}x${size}/tarnwick.png)
  add_custom_command(OUTPUT ${_icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
    COMMAND tarnwick-icon-export ${size} ${_icon}
    DEPENDS tarnwick-icon-export
    COMMENT "Exporting the ${size}x${size} application icon")
  list(APPEND _tarnwick_icon_files ${_icon})
  install(FILES ${_icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(tarnwick-icons ALL DEPENDS ${_tarnwick_icon_files})

install(TARGETS tarnwick RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/os/linux/tarnwick.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
