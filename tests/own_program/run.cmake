# Configures tests/own_program afresh in BUILD_DIR and checks, by CASE:
#   one_target      `probe` builds as the only target asked for;
#   private_headers each probe that includes a header of the core or of an
#                   edge fails, because that header is not found.
# Afresh, since a build left over would already hold what a target alone
# must build for itself.
file(REMOVE_RECURSE ${BUILD_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR} -B ${BUILD_DIR} -G ${GENERATOR}
                        -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_BUILD_TYPE=Debug
                        -DNEWLINE_TEST_SOURCE_DIR=${SOURCE_DIR}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "configuring a program of its own failed:\n${output}")
endif()

if(CASE STREQUAL "one_target")
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target probe --parallel 2
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the program alone did not build:\n${output}")
  endif()
elseif(CASE STREQUAL "private_headers")
  foreach(private_header console_core terminal)
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target probe_including_${private_header} --parallel 2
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
