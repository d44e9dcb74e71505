# What the program sends to a terminal, counted from the bytes: cursor
# queries, and sequences that change nothing.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BYTES_VTERM REQUIRED IMPORTED_TARGET vterm)

add_executable(bytes_tests
  bytes_session.cpp
  bytes_terminal.cpp
  bytes_test.cpp)
target_link_libraries(bytes_tests PRIVATE GTest::gtest_main PkgConfig::BYTES_VTERM)
target_compile_definitions(bytes_tests PRIVATE NEWLINE_TEST_BINARY="$<TARGET_FILE:newline-test>")
add_dependencies(bytes_tests newline-test)
# Every wait inside a case is bounded; this bounds a case as a whole.
gtest_discover_tests(bytes_tests PROPERTIES TIMEOUT 60)
