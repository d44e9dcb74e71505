# What the program's build and the benchmark's share: a Release build unless
# another build type is asked for, and on each of their own targets C++20
# without extensions, all the usual warnings and a small binary. Set on the
# targets rather than for the whole build, so that a project that builds
# this one inside its own keeps its own settings, and its targets ours.
if(PROJECT_IS_TOP_LEVEL AND NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE Release)
endif()

# Small before fast: the program spends its time waiting for the user, and a
# static binary's size is most of a run's memory (the kernel maps the pages
# around each one touched). -Os after the build type's -O3; every function
# and datum in a section of its own, so that the linker drops those never
# called; on Unix the code not padded out to a page of its own.
function(newline_test_settings)
  foreach(target IN LISTS ARGN)
    target_compile_features(${target} PRIVATE cxx_std_20)
    set_target_properties(${target} PROPERTIES CXX_EXTENSIONS OFF)
    if(MSVC)
      target_compile_options(${target} PRIVATE /W4)
    else()
      target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic
                             $<$<CONFIG:Release>:-Os> -ffunction-sections -fdata-sections)
      target_link_options(${target} PRIVATE -Wl,--gc-sections)
      if(NOT WIN32)
        target_link_options(${target} PRIVATE -Wl,-z,noseparate-code)
      endif()
    endif()
  endforeach()
endfunction()
