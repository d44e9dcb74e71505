# The platform on Windows: the Win32 console, its screen buffer standing for
# the PC's video memory, and the standard streams as handles.

# The start-up and exit run before and after `main` whatever the program
# uses of the platform, so its object is linked into every program that
# links the platform, not left in the archive for the linker to skip.
add_library(platform_startup OBJECT
  ${CMAKE_CURRENT_LIST_DIR}/startup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/command_line.cpp)
target_include_directories(platform_startup PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../include ${CMAKE_CURRENT_LIST_DIR}/../library ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(platform_startup PRIVATE platform_core)

# The platform the program runs on: console library, console modes,
# standard streams, start-up and exit. A program sees the headers in
# include/ and nothing else: the core and the edge are private.
add_library(platform STATIC
  ${platform_library_sources}
  ${CMAKE_CURRENT_LIST_DIR}/conio.cpp
  ${CMAKE_CURRENT_LIST_DIR}/console_modes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/standard_input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/standard_output.cpp
  ${CMAKE_CURRENT_LIST_DIR}/write_fully.cpp)
target_include_directories(platform PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_LIST_DIR}/../include>
                           PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../library ${CMAKE_CURRENT_LIST_DIR})
# The headers in include/ need inline variables.
target_compile_features(platform PUBLIC cxx_std_17)
target_link_libraries(platform PRIVATE platform_core
                      INTERFACE platform_startup $<BUILD_INTERFACE:$<TARGET_OBJECTS:platform_startup>>
                                $<INSTALL_INTERFACE:$<TARGET_OBJECTS:newline_test::platform_startup>>)
# The name a program links it by, here and in the installed package.
add_library(newline_test::platform ALIAS platform)
# A release carries no symbols: those of mingw's run-time libraries, and
# their debug information, made most of its size.
if(MINGW)
  target_link_options(platform INTERFACE $<$<CONFIG:Release,MinSizeRel>:-s>)
endif()

foreach(target platform_startup platform)
  newline_test_settings(${target})
  # windows.h's min and max macros would stand in for std::min and std::max.
  target_compile_definitions(${target} PRIVATE NOMINMAX)
endforeach()
