# The platform on Windows: the Win32 console, its screen buffer standing for
# the PC's video memory, and the standard streams as handles.

# The platform the program runs on: console library, console modes,
# standard streams, start-up and exit.
add_platform(
  STARTUP
    startup.cpp
    command_line.cpp
  SOURCES
    conio.cpp
    console_modes.cpp
    standard_input.cpp
    standard_output.cpp
    write_fully.cpp)
# A release carries no symbols: those of mingw's run-time libraries, and
# their debug information, made most of its size.
if(MINGW)
  target_link_options(platform INTERFACE $<$<CONFIG:Release,MinSizeRel>:-s>)
endif()

# windows.h's min and max macros would stand in for std::min and std::max.
foreach(target platform_startup platform)
  target_compile_definitions(${target} PRIVATE NOMINMAX)
endforeach()
