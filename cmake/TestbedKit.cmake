# The testbed kit, as `cmake --install` lays it out under a prefix, for authors of plug-ins:
#   bin/testbed, bin/testbed-probe               the programs (they find lib/ through their RUNPATH)
#   lib/libTestbedHost.so                        the host library plug-ins link against
#   include/Orbwick/host/*.h, BakkesModPlugin.cpp the host declarations and the base's source
#   lib/cmake/OrbwickTestbed/                    find_package(OrbwickTestbed): OrbwickTestbed::Host
#                                                and add_testbed_plugin(); the export list
#   lib/pkgconfig/orbwick-testbed.pc             the same for builds without CMake
#   share/orbwick-testbed/shots/NN-name.script   free play's built-in shots (the testbed finds them)
# Only the testbed's own programs and libraries are installed; the plug-in is not part of it.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(TESTBED_KIT_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/OrbwickTestbed)

# The programs find the host library beside them in a build tree (bin/ holds everything) and
# one folder up in the kit, wherever the prefix lies. They carry that one search path in both,
# built in and installed as it is: a path that `cmake --install` rewrites is padded in the
# build tree to the installed one's length with empty entries (and ends in one in any case),
# and the system loader reads an empty entry as the folder the program was started from, so
# a libEGL.so.1 lying there would be loaded into the testbed. Neither entry can be empty or
# relative: the test kit.NothingSearchesTheWorkingFolderForLibraries keeps it so.
file(RELATIVE_PATH _kitLibFromBin /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBDIR})
foreach(program testbed testbed-probe)
    if(TARGET ${program})
        set_target_properties(${program} PROPERTIES BUILD_WITH_INSTALL_RPATH TRUE
                              INSTALL_RPATH "$ORIGIN;$ORIGIN/${_kitLibFromBin}")
        install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    endif()
endforeach()
install(TARGETS TestbedHost LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/scenarios/shots/ DESTINATION ${TESTBED_SHOTS_INSTALL_DIR}
        FILES_MATCHING PATTERN "*.script")

install(DIRECTORY ${CMAKE_SOURCE_DIR}/source/Orbwick/host/
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/Orbwick/host
        FILES_MATCHING PATTERN "*.h" PATTERN "BakkesModPlugin.cpp")

configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/OrbwickTestbedConfig.cmake.in
    ${CMAKE_BINARY_DIR}/kit/OrbwickTestbedConfig.cmake
    INSTALL_DESTINATION ${TESTBED_KIT_CMAKE_DIR}
    PATH_VARS CMAKE_INSTALL_INCLUDEDIR CMAKE_INSTALL_LIBDIR CMAKE_INSTALL_BINDIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/kit/OrbwickTestbedConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/kit/OrbwickTestbedConfig.cmake
              ${CMAKE_BINARY_DIR}/kit/OrbwickTestbedConfigVersion.cmake
              ${CMAKE_SOURCE_DIR}/cmake/TestbedPlugin.cmake
        DESTINATION ${TESTBED_KIT_CMAKE_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/source/Orbwick/exports.map
        DESTINATION ${TESTBED_KIT_CMAKE_DIR} RENAME plugin-exports.map)

# pkg-config: paths relative to the file's own folder, so the installed tree may be moved.
file(RELATIVE_PATH _kitPrefixFromPc /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" _kitPrefixFromPc "${_kitPrefixFromPc}")
configure_file(${CMAKE_SOURCE_DIR}/cmake/orbwick-testbed.pc.in ${CMAKE_BINARY_DIR}/kit/orbwick-testbed.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/kit/orbwick-testbed.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
