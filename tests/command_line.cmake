# The command line's own questions (--help, -h, --version) and every other
# command line, which starts a run.
foreach(check answers failures terminal runs)
  add_test(NAME command_line.${check}
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/command_line_test.sh $<TARGET_FILE:newline-test> ${PROJECT_VERSION} ${check})
  set_tests_properties(command_line.${check} PROPERTIES TIMEOUT 60)
endforeach()
