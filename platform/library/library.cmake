# What both systems share of the platform above the core: the console
# library, standard output and standard input, each on the screen or the
# device that the system supplies (console_library.h, standard_output.h,
# standard_input.h). They are built into each system's `platform`, the
# library of those suppliers, so that the linker finds them there in
# whichever order it meets the two.
set(platform_library_sources
  ${CMAKE_CURRENT_LIST_DIR}/console_library.cpp
  ${CMAKE_CURRENT_LIST_DIR}/standard_input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/standard_output.cpp)
