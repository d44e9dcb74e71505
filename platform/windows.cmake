# The platform on Windows: the Win32 console, its screen buffer standing for
# the PC's video memory, and the standard streams as handles.

# A release carries no symbols: those of mingw's run-time libraries, and
# their debug information, made most of its size.
if(MINGW)
  add_link_options($<$<CONFIG:Release,MinSizeRel>:-s>)
endif()

# windows.h's min and max macros would stand in for std::min and std::max.
add_compile_definitions(NOMINMAX)

# The start-up and exit run before and after `main` whatever the program
# uses of the platform, so its object is linked into every program that
# links the platform, not left in the archive for the linker to skip.
add_library(platform_startup OBJECT ${CMAKE_CURRENT_LIST_DIR}/windows/startup.cpp)
target_include_directories(platform_startup PRIVATE ${CMAKE_CURRENT_LIST_DIR})

# The platform the program runs on: console library, console modes,
# standard streams, start-up and exit.
add_library(platform STATIC
  ${CMAKE_CURRENT_LIST_DIR}/windows/conio.cpp
  ${CMAKE_CURRENT_LIST_DIR}/windows/console_modes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/windows/standard_input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/windows/standard_output.cpp
  ${CMAKE_CURRENT_LIST_DIR}/windows/write_fully.cpp)
target_link_libraries(platform PUBLIC platform_core INTERFACE $<TARGET_OBJECTS:platform_startup>)
