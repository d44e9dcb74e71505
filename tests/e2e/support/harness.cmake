# The harness parts that need neither GoogleTest nor tmux: programs run with
# a time bound, what /proc tells of them, a pseudo-terminal read back through
# libvterm, and the byte-recording session. Included by the end-to-end
# suites' build and by the benchmark's.
include(${CMAKE_CURRENT_LIST_DIR}/../../vterm/vterm.cmake)

add_library(e2e_harness STATIC
  ${CMAKE_CURRENT_LIST_DIR}/bytes_session.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bytes_terminal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/proc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/process.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pty.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vterm_pty.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wait.cpp)
target_include_directories(e2e_harness PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(e2e_harness PUBLIC vterm_emulator)
newline_test_settings(e2e_harness)
