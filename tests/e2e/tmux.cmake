# The real binary in tmux panes, read back cell by cell.
find_program(TMUX_PROGRAM tmux REQUIRED)

add_executable(tmux_tests
  tmux_process.cpp
  tmux_screen.cpp
  tmux_test.cpp)
target_link_libraries(tmux_tests PRIVATE GTest::gtest_main)
target_compile_definitions(tmux_tests PRIVATE
  NEWLINE_TEST_BINARY="$<TARGET_FILE:newline-test>"
  TMUX_PROGRAM="${TMUX_PROGRAM}")
add_dependencies(tmux_tests newline-test)
# Every wait inside a case is bounded; this bounds a case as a whole.
gtest_discover_tests(tmux_tests TEST_PREFIX "tmux." PROPERTIES TIMEOUT 60)
