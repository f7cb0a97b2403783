# The platform layer's files that every backend's services share: the Linux
# and the Windows services and the fuzz build all compile them, from this one
# list, so a new shared file is added once.
get_filename_component(_tarnwick_os ${CMAKE_CURRENT_LIST_DIR}/../os ABSOLUTE)
set(TARNWICK_OS_SHARED_SOURCES
  ${_tarnwick_os}/worker_pool.cpp
  ${_tarnwick_os}/name_block.cpp
  ${_tarnwick_os}/path_list.cpp)
