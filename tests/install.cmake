# The install tree, the manual page and the packages.
foreach(check tree manual packages)
  add_test(NAME install.${check}
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/install_test.sh ${check} ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
  set_tests_properties(install.${check} PROPERTIES TIMEOUT 120)
endforeach()
