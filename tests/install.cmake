# The install tree, the manual page and the release archive.
foreach(check tree manual archive)
  add_test(NAME install.${check}
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/install_test.sh ${check} ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
  set_tests_properties(install.${check} PROPERTIES TIMEOUT 120)
endforeach()

# The binary's hardening, as built, and the objects it is linked from.
if(NEWLINE_TEST_HARDENING)
  if(NEWLINE_TEST_STATIC AND NEWLINE_TEST_HAVE_STATIC_PIE)
    set(linking static-pie)
  elseif(NEWLINE_TEST_STATIC)
    set(linking static)
  else()
    set(linking dynamic)
  endif()
  add_test(NAME install.hardening
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/install_test.sh hardening ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}
                   $<TARGET_FILE:newline-test> ${linking}
                   "$<TARGET_OBJECTS:newline-test>" "$<TARGET_OBJECTS:platform>" "$<TARGET_OBJECTS:platform_startup>"
                   "$<TARGET_OBJECTS:platform_core>" "$<TARGET_OBJECTS:terminal_description>"
           COMMAND_EXPAND_LISTS)
  set_tests_properties(install.hardening PROPERTIES TIMEOUT 60)
endif()
