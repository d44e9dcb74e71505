# What the program's build and the benchmark's share: C++20 without
# extensions, all the usual warnings, a Release build unless another build
# type is asked for, and a small binary.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE Release)
endif()
if(MSVC)
  add_compile_options(/W4)
else()
  add_compile_options(-Wall -Wextra -Wpedantic)
endif()
# Small before fast: the program spends its time waiting for the user, and a
# static binary's size is most of a run's memory (the kernel maps the pages
# around each one touched). Every function and datum in a section of its own,
# so that the linker drops those never called; on Unix the code not padded
# out to a page of its own.
string(REPLACE "-O3" "-Os" CMAKE_CXX_FLAGS_RELEASE "${CMAKE_CXX_FLAGS_RELEASE}")
if(NOT MSVC)
  add_compile_options(-ffunction-sections -fdata-sections)
  add_link_options(-Wl,--gc-sections)
  if(NOT WIN32)
    add_link_options(-Wl,-z,noseparate-code)
  endif()
endif()
