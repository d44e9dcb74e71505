# What the program's build and the benchmark's share: a Release build unless
# another build type is asked for, and on each of their own targets C++20
# without extensions, all the usual warnings, a small binary and, on Unix,
# the usual hardening. Set on the targets rather than for the whole build,
# so that a project that builds this one inside its own keeps its own
# settings, and its targets ours.
if(PROJECT_IS_TOP_LEVEL AND NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE Release)
endif()

# A packager who brings a full set of flags of their own (Debian's
# dpkg-buildflags, say) turns this off, and their flags alone then decide
# the code generation and the linking: target options come after the
# CXXFLAGS and LDFLAGS given, where they would win.
option(NEWLINE_TEST_HARDENING
       "Build position-independent with the stack protector, FORTIFY and read-only relocations (Unix)" ON)

# Small before fast: the program spends its time waiting for the user, and a
# static binary's size is most of a run's memory (the kernel maps the pages
# around each one touched). -Os after the build type's -O3; every function
# and datum in a section of its own, so that the linker drops those never
# called.
#
# Hardened: position-independent (a static build is a static PIE), the
# stack protector on every function with an array or an address taken, the
# C library's checked string and memory functions (FORTIFY, which needs the
# optimizer: not in a Debug build), relocations made read-only before
# `main`, and the code in pages of its own, apart from the read-only data
# (separate code: GNU ld's default on x86 alone; on arm64 its 64 KiB pages
# cost the most, some 64 KB). Not on Windows, where mingw-w64's
# stack protector and FORTIFY need its libssp linked in, and the ELF
# linker's options do not apply.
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
      if(NEWLINE_TEST_HARDENING AND NOT WIN32)
        set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
        target_compile_options(${target} PRIVATE -fstack-protector-strong
                               "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
        target_link_options(${target} PRIVATE -Wl,-z,relro,-z,now,-z,separate-code)
      endif()
    endif()
  endforeach()
endfunction()
