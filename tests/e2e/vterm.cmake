# The real binary on a pseudo-terminal read back through libvterm, with
# control over how the emulated terminal answers the program's questions.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VTERM REQUIRED IMPORTED_TARGET vterm)

add_executable(vterm_tests
  vterm_answer_test.cpp
  vterm_layout.cpp
  vterm_pty.cpp
  vterm_screen_test.cpp)
target_link_libraries(vterm_tests PRIVATE PkgConfig::VTERM GTest::gtest_main util)
target_compile_definitions(vterm_tests PRIVATE
  NEWLINE_TEST_BINARY="$<TARGET_FILE:newline-test>")
add_dependencies(vterm_tests newline-test)
# Every wait inside a case is bounded; this bounds a case as a whole.
gtest_discover_tests(vterm_tests PROPERTIES TIMEOUT 60)
