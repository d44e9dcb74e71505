# What the program's build and the benchmark's share: a Release build unless
# another build type is asked for, and on each of their own targets C++20
# without extensions and all the usual warnings. Set on the targets rather
# than for the whole build, so that a project that builds this one inside
# its own keeps its own settings, and its targets ours.
if(PROJECT_IS_TOP_LEVEL AND NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE Release)
endif()

function(newline_test_settings)
  foreach(target IN LISTS ARGN)
    target_compile_features(${target} PRIVATE cxx_std_20)
    set_target_properties(${target} PROPERTIES CXX_EXTENSIONS OFF)
    if(MSVC)
      target_compile_options(${target} PRIVATE /W4)
    else()
      target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
    endif()
  endforeach()
endfunction()
