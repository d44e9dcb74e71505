# newline-test end to end under signals and odd standard streams, on
# pseudo-terminals read back through tmux or played by the test itself.
add_executable(signals_tests
  signals_support.cpp
  signals_tmux.cpp
  signals_pty.cpp
  signals_test.cpp
  signals_streams_test.cpp
  signals_ask_test.cpp)
target_compile_definitions(signals_tests PRIVATE NEWLINE_TEST_BINARY="$<TARGET_FILE:newline-test>")
target_link_libraries(signals_tests PRIVATE GTest::gtest_main)
add_dependencies(signals_tests newline-test)
gtest_discover_tests(signals_tests TEST_PREFIX "signals." PROPERTIES TIMEOUT 60)
