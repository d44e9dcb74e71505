# The platform on Unix: the terminal, reached through the controlling
# terminal's device, and the standard streams as descriptors.

# What the terminal's description says of it, read through ncurses' terminfo
# library (libncurses-dev): the static libtinfo.a in a static build, the
# shared one (libtinfo6) in any other.
find_path(TERMINFO_INCLUDE_DIR term.h)
# Each in a cache entry of its own, so that a build directory switched from
# one linking to the other does not keep the library it found before.
if(NEWLINE_TEST_STATIC)
  find_library(TERMINFO_STATIC_LIBRARY NAMES libtinfo.a)
  set(TERMINFO_LIBRARY ${TERMINFO_STATIC_LIBRARY})
else()
  find_library(TERMINFO_SHARED_LIBRARY NAMES tinfo)
  set(TERMINFO_LIBRARY ${TERMINFO_SHARED_LIBRARY})
endif()
if(NOT TERMINFO_INCLUDE_DIR OR NOT TERMINFO_LIBRARY)
  message(FATAL_ERROR "The program needs ncurses' terminfo library, term.h and libtinfo "
                      "(Debian's libncurses-dev): scripts/run.sh installs it and builds, or "
                      "run: sudo apt-get install libncurses-dev")
endif()
add_library(terminal_description STATIC ${CMAKE_CURRENT_LIST_DIR}/terminal_description.cpp)
target_include_directories(terminal_description PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_LIST_DIR}>
                           PRIVATE ${TERMINFO_INCLUDE_DIR})
# An installed copy finds the library afresh (newline_test::terminfo, made
# by its package configuration).
target_link_libraries(terminal_description PUBLIC platform_core
                      PRIVATE $<BUILD_INTERFACE:${TERMINFO_LIBRARY}> $<INSTALL_INTERFACE:newline_test::terminfo>)
newline_test_settings(terminal_description)

# The platform the program runs on: console library, standard streams,
# the terminal device, start-up and exit.
add_platform(
  STARTUP
    startup.cpp
    command_line.cpp
    runtime_errors.cpp
  SOURCES
    conio.cpp
    console_output.cpp
    console_rendition.cpp
    cursor_question.cpp
    cursor_tracking.cpp
    held_signals.cpp
    key_give_back.cpp
    line_discipline.cpp
    line_settings.cpp
    standard_input.cpp
    standard_output.cpp
    terminal.cpp
    terminal_link.cpp
    write_fully.cpp
  LINK terminal_description)
# The start-up's entry (startup.cpp) stands in for the program's `main`.
target_link_options(platform_startup INTERFACE -Wl,--wrap=main)
