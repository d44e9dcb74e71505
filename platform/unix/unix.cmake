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

# The start-up and exit run before and after `main` whatever the program
# uses of the platform, so its object is linked into every program that
# links the platform, not left in the archive for the linker to skip.
add_library(platform_startup OBJECT
  ${CMAKE_CURRENT_LIST_DIR}/startup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/command_line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/runtime_errors.cpp)
target_include_directories(platform_startup PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../include ${CMAKE_CURRENT_LIST_DIR}/../library ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(platform_startup PRIVATE platform_core)
# The start-up's entry (startup.cpp) stands in for the program's `main`.
target_link_options(platform_startup INTERFACE -Wl,--wrap=main)
newline_test_settings(platform_startup)

# The platform the program runs on: console library, standard streams,
# the terminal device, start-up and exit. A program sees the headers in
# include/ and nothing else: the core and the edge are private.
add_library(platform STATIC
  ${platform_library_sources}
  ${CMAKE_CURRENT_LIST_DIR}/conio.cpp
  ${CMAKE_CURRENT_LIST_DIR}/console_output.cpp
  ${CMAKE_CURRENT_LIST_DIR}/console_rendition.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cursor_question.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cursor_tracking.cpp
  ${CMAKE_CURRENT_LIST_DIR}/held_signals.cpp
  ${CMAKE_CURRENT_LIST_DIR}/key_give_back.cpp
  ${CMAKE_CURRENT_LIST_DIR}/line_discipline.cpp
  ${CMAKE_CURRENT_LIST_DIR}/line_settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/standard_input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/standard_output.cpp
  ${CMAKE_CURRENT_LIST_DIR}/terminal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/terminal_link.cpp
  ${CMAKE_CURRENT_LIST_DIR}/write_fully.cpp)
target_include_directories(platform PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_LIST_DIR}/../include>
                           PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../library ${CMAKE_CURRENT_LIST_DIR})
# The headers in include/ need inline variables.
target_compile_features(platform PUBLIC cxx_std_17)
target_link_libraries(platform PRIVATE platform_core terminal_description
                      INTERFACE platform_startup $<BUILD_INTERFACE:$<TARGET_OBJECTS:platform_startup>>
                                $<INSTALL_INTERFACE:$<TARGET_OBJECTS:newline_test::platform_startup>>)
newline_test_settings(platform)
# The name a program links it by, here and in the installed package.
add_library(newline_test::platform ALIAS platform)
