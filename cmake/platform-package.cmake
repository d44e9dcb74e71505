# The platform installed for programs of one's own: the public headers, the
# libraries the platform is made of (with the start-up objects, which every
# program links whole) and a CMake package, so that such a program's build
# says
#   find_package(newline-test-platform REQUIRED)
#   platform_program(PROGRAM)
# (cmake/platform-program.cmake: links newline_test::platform and gives the
# program its name and version)
# with the install prefix in CMAKE_PREFIX_PATH. Everything is found relative
# to the package's own directory, so the installed tree can be moved. Its
# files are the `platform` component: the program's packages leave them out.
# The program's packages hold what its own install rules put in the default
# component, and nothing of the platform's development files.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};Unspecified;/")

# A distribution's package of the program (debian/rules) leaves it out.
option(NEWLINE_TEST_INSTALL_PLATFORM "Install the platform for programs of one's own" ON)
if(NOT NEWLINE_TEST_INSTALL_PLATFORM)
  return()
endif()
include(CMakePackageConfigHelpers)

set(platform_package newline-test-platform)
set(platform_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/${platform_package})
# Beside other libraries' headers and archives, in folders of their own:
# conio.h and dos.h are common names.
set(platform_include_dir ${CMAKE_INSTALL_INCLUDEDIR}/newline-test)
set(platform_library_dir ${CMAKE_INSTALL_LIBDIR}/newline-test)

set(platform_targets platform platform_startup platform_core)
if(TARGET terminal_description)
  list(APPEND platform_targets terminal_description)
endif()
install(TARGETS ${platform_targets} EXPORT ${platform_package}
        ARCHIVE DESTINATION ${platform_library_dir} COMPONENT platform
        OBJECTS DESTINATION ${platform_library_dir} COMPONENT platform
        INCLUDES DESTINATION ${platform_include_dir})
install(DIRECTORY platform/include/ DESTINATION ${platform_include_dir} COMPONENT platform)
install(EXPORT ${platform_package} NAMESPACE newline_test:: DESTINATION ${platform_package_dir}
        FILE ${platform_package}-targets.cmake COMPONENT platform)

configure_package_config_file(cmake/platform-config.cmake.in
                              ${CMAKE_CURRENT_BINARY_DIR}/${platform_package}-config.cmake
                              INSTALL_DESTINATION ${platform_package_dir})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/${platform_package}-config-version.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${platform_package}-config.cmake
              ${CMAKE_CURRENT_LIST_DIR}/platform-program.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/${platform_package}-config-version.cmake
        DESTINATION ${platform_package_dir} COMPONENT platform)
