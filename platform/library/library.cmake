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

# Each system's platform, from the sources in the directory of the file
# that calls this:
#   platform_startup  the start-up and exit (STARTUP), which run before and
#                     after `main` whatever the program uses of the
#                     platform: an object library, whose objects every
#                     program that links the platform links whole, rather
#                     than leaving them in the archive for the linker to skip;
#   platform          the rest (SOURCES) with the shared sources above,
#                     linking LINK privately besides the core; the name a
#                     program links it by, here and in the installed
#                     package, is newline_test::platform.
# A program sees the headers in include/ and nothing else: the core and the
# edge are private.
function(add_platform)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "" "STARTUP;SOURCES;LINK")
  set(here ${CMAKE_CURRENT_LIST_DIR})
  list(TRANSFORM arg_STARTUP PREPEND ${here}/)
  list(TRANSFORM arg_SOURCES PREPEND ${here}/)

  add_library(platform_startup OBJECT ${arg_STARTUP})
  target_include_directories(platform_startup PRIVATE ${here}/../include ${here}/../library ${here})
  target_link_libraries(platform_startup PRIVATE platform_core)

  add_library(platform STATIC ${platform_library_sources} ${arg_SOURCES})
  target_include_directories(platform PUBLIC $<BUILD_INTERFACE:${here}/../include>
                             PRIVATE ${here}/../library ${here})
  # The headers in include/ need inline variables.
  target_compile_features(platform PUBLIC cxx_std_17)
  target_link_libraries(platform PRIVATE platform_core ${arg_LINK}
                        INTERFACE platform_startup $<BUILD_INTERFACE:$<TARGET_OBJECTS:platform_startup>>
                                  $<INSTALL_INTERFACE:$<TARGET_OBJECTS:newline_test::platform_startup>>)
  add_library(newline_test::platform ALIAS platform)
  newline_test_settings(platform_startup platform)
endfunction()
