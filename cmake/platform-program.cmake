# platform_program(<target> [VERSION <version>] [ABOUT <file>] [SEE_ALSO <file>])
#
# Makes the executable <target> a program on the platform: links
# `newline_test::platform` and gives its start-up the program's identity,
# with which it answers --help and --version and names the program on
# standard error:
#   the name      the target's OUTPUT_NAME, or else the target's name;
#   VERSION       by default the version of the project() that calls;
#   ABOUT         a text file: what the program does, shown in --help
#                 after the usage lines;
#   SEE_ALSO      a text file: where to read more, at the end of --help.
# The identity is a source of its own in the target, rewritten only when it
# changes, so that a new version recompiles that one file.
function(platform_program target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "VERSION;ABOUT;SEE_ALSO" "")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "platform_program: unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  if(NOT DEFINED arg_VERSION)
    set(arg_VERSION "${PROJECT_VERSION}")
  endif()
  if(arg_VERSION STREQUAL "")
    message(FATAL_ERROR "platform_program(${target}): no VERSION given, and project() has none")
  endif()
  foreach(word name arg_VERSION)
    if(${word} MATCHES "[\"\\\\\n]")
      message(FATAL_ERROR "platform_program(${target}): \"${${word}}\" holds a quote, backslash or line end")
    endif()
  endforeach()

  # Each text as the body of a raw string literal, whole lines.
  set(delimiter "text")
  foreach(text ABOUT SEE_ALSO)
    set(${text} "")
    if(arg_${text})
      cmake_path(ABSOLUTE_PATH arg_${text} BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
      file(READ ${arg_${text}} ${text})
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${arg_${text}})
      string(FIND "${${text}}" ")${delimiter}\"" clash)
      if(NOT clash EQUAL -1)
        message(FATAL_ERROR "platform_program(${target}): ${arg_${text}} holds )${delimiter}\"")
      endif()
      if(NOT ${text} STREQUAL "" AND NOT ${text} MATCHES "\n$")
        string(APPEND ${text} "\n")
      endif()
    endif()
  endforeach()

  set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}_identity.cpp)
  file(CONFIGURE OUTPUT ${source} @ONLY CONTENT [[
// Made by platform_program() for the target @target@.
#include "dos.h"

const dos::ProgramIdentity dos::program_identity{
    "@name@",
    "@arg_VERSION@",
    R"@delimiter@(@ABOUT@)@delimiter@",
    R"@delimiter@(@SEE_ALSO@)@delimiter@",
};
]])
  target_sources(${target} PRIVATE ${source})
  target_link_libraries(${target} PRIVATE newline_test::platform)
endfunction()
