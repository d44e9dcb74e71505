# Configures tests/own_program afresh in BUILD_DIR and checks, by CASE:
#   one_target      `probe` builds as the only target asked for, with this
#                   project as a subdirectory, and answers --help and
#                   --version with its own name, version and text;
#   private_headers each probe that includes a header of the core or of an
#                   edge fails, because that header is not found;
#   installed       the platform's package, installed from PROJECT_BUILD_DIR
#                   and then moved elsewhere, is found and `probe` builds on
#                   it and answers as in one_target, which it could not
#                   without the start-up objects linked in.
# Afresh, since a build left over would already hold what a target alone
# must build for itself. CXX_FLAGS and LINKER_FLAGS are the project's own
# build's, which an installed copy's consumer needs too (a sanitizer's
# run-time).
file(REMOVE_RECURSE ${BUILD_DIR})
set(configure_options -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_BUILD_TYPE=Debug
                      "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}")
if(CASE STREQUAL "installed")
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${PROJECT_BUILD_DIR} --component platform
                          --prefix ${BUILD_DIR}/installed
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "installing the platform failed:\n${output}")
  endif()
  file(RENAME ${BUILD_DIR}/installed ${BUILD_DIR}/moved)
  list(APPEND configure_options -DCMAKE_PREFIX_PATH=${BUILD_DIR}/moved)
  set(program_dir ${BUILD_DIR}/program)
else()
  list(APPEND configure_options -DNEWLINE_TEST_SOURCE_DIR=${SOURCE_DIR})
  set(program_dir ${BUILD_DIR})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR} -B ${program_dir} -G ${GENERATOR}
                        ${configure_options}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "configuring a program of its own failed:\n${output}")
endif()

if(CASE STREQUAL "one_target" OR CASE STREQUAL "installed")
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${program_dir} --target probe --parallel 2
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the program alone did not build:\n${output}")
  endif()
  # Each question, and a line its answer must hold.
  set(answers
    "--help|^Usage: probe \\[ARGUMENT\\]\\.\\.\\.\n"
    "--help|\n  or:  probe --version\nProbes each public header\\.\n\n  -h, --help "
    "--version|^probe 0\\.3\n$")
  foreach(answer IN LISTS answers)
    string(REPLACE "|" ";" answer "${answer}")
    list(GET answer 0 question)
    list(GET answer 1 expected)
    execute_process(COMMAND ${program_dir}/probe ${question} INPUT_FILE /dev/null TIMEOUT 10
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error)
    if(NOT result EQUAL 0 OR NOT error STREQUAL "" OR NOT output MATCHES "${expected}")
      message(FATAL_ERROR "probe ${question}: status ${result}, standard error \"${error}\", answer:\n${output}")
    endif()
    if(output MATCHES "newline-test")
      message(FATAL_ERROR "probe ${question} names newline-test:\n${output}")
    endif()
  endforeach()
elseif(CASE STREQUAL "private_headers")
  foreach(private_header console_core terminal)
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${program_dir} --target probe_including_${private_header} --parallel 2
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(result EQUAL 0)
      message(FATAL_ERROR "a program found ${private_header}.h")
    endif()
    # GCC's words and clang's.
    if(NOT output MATCHES "${private_header}\\.h: No such file|${private_header}\\.h' file not found")
      message(FATAL_ERROR "including ${private_header}.h failed, but not for want of the header:\n${output}")
    endif()
  endforeach()
else()
  message(FATAL_ERROR "unknown CASE ${CASE}")
endif()
