# libvterm, the terminal emulator that the tests and the fuzz targets read
# screens back from, behind one wrapper (the vterm_emulator library). Found
# here alone, by whichever build includes this first.
include_guard(GLOBAL)
if(NOT TARGET PkgConfig::VTERM)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(VTERM REQUIRED IMPORTED_TARGET vterm)
endif()

add_library(vterm_emulator STATIC ${CMAKE_CURRENT_LIST_DIR}/emulator.cpp)
target_include_directories(vterm_emulator PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_compile_features(vterm_emulator PUBLIC cxx_std_20)
target_link_libraries(vterm_emulator PUBLIC PkgConfig::VTERM)
if(COMMAND newline_test_settings)
  newline_test_settings(vterm_emulator)
endif()
