# The platform's pure core: the console window, the bytes that show it on a
# terminal, the reader of the terminal's cursor reports, text-mode input and
# output, formatting and the answers to --help and --version. Nothing in it
# touches a device. Included by the program's build and by the fuzz targets'
# own.
add_library(platform_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/colours.cpp
  ${CMAKE_CURRENT_LIST_DIR}/console_core.cpp
  ${CMAKE_CURRENT_LIST_DIR}/conversation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cursor_report.cpp
  ${CMAKE_CURRENT_LIST_DIR}/failure.cpp
  ${CMAKE_CURRENT_LIST_DIR}/format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/help_and_version.cpp
  ${CMAKE_CURRENT_LIST_DIR}/plain_encoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/presentation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_output.cpp
  ${CMAKE_CURRENT_LIST_DIR}/typed_keys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vt_encoder.cpp)
# Its headers are for the platform's edges, the tests and the fuzz targets,
# which link it directly; the platform links it privately, so that a program
# sees only the headers in include/.
target_include_directories(platform_core PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_LIST_DIR}>)
target_compile_features(platform_core PUBLIC cxx_std_20)
