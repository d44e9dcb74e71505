# Whole runs in tmux with colours off (NO_COLOR) and with a terminal that
# takes no control sequences (TERM=dumb), on both console output paths.
foreach(case no_color plain)
  add_test(NAME presentation.${case}.character_at_a_time
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/presentation_test.sh $<TARGET_FILE:newline-test>
                   $<TARGET_FILE:print_expected_screen> ${case})
  add_test(NAME presentation.${case}.composed
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/presentation_test.sh $<TARGET_FILE:newline-test>
                   $<TARGET_FILE:print_expected_screen> ${case} composed)
  set_tests_properties(presentation.${case}.character_at_a_time presentation.${case}.composed
                       PROPERTIES TIMEOUT 30)
endforeach()
