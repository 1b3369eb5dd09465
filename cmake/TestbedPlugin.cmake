# add_testbed_plugin(NAME SOURCE...): a plug-in library built the way the host's loader needs
# it. Shared by this project's own plug-in and, installed with the testbed kit, by authors'.
#
# What it carries, and why each piece:
#   the host declarations' folder   the plug-in's only window onto the host
#   BakkesModPlugin.cpp             the plug-in base's members: every plug-in library defines
#                                   and exports its own copy, the loader finds them there
#   the host library                the host operations resolve against it (it is DT_NEEDED)
#   -fvisibility=hidden             nothing leaves the library unless marked PLUGIN_API ...
#   -fvisibility-inlines-hidden     ... not even inline members of the headers it includes
#   -fno-gnu-unique (GCC)           GCC makes the statics of inline functions and templates
#                                   "GNU unique" symbols, and glibc never unloads a library
#                                   that defines one: unloading would silently keep it mapped
#   the export list (version script) the record, getPlugin, deleteMe and the base's members,
#                                   nothing else: what -fvisibility cannot hide (template and
#                                   std:: code instantiated with default visibility) stays in
#   -Wl,--exclude-libs,ALL          static libraries linked in (Dear ImGui) export nothing
#   -Wl,--no-undefined              a missing symbol fails the link, not the host's dlopen
#
# The includer says where the pieces are, once, before the first call:
#   set_property(GLOBAL PROPERTY TESTBED_PLUGIN_HOST        <host library target>)
#   set_property(GLOBAL PROPERTY TESTBED_PLUGIN_BASE_SOURCE <path of BakkesModPlugin.cpp>)
#   set_property(GLOBAL PROPERTY TESTBED_PLUGIN_EXPORT_LIST <path of the export list>)
# (this project's top-level CMakeLists.txt for its build tree, OrbwickTestbedConfig.cmake for
# an installed kit).
include_guard(GLOBAL)

function(add_testbed_plugin name)
    if(NOT ARGN)
        message(FATAL_ERROR "add_testbed_plugin(${name}): no sources given")
    endif()
    get_property(host GLOBAL PROPERTY TESTBED_PLUGIN_HOST)
    get_property(base GLOBAL PROPERTY TESTBED_PLUGIN_BASE_SOURCE)
    get_property(exportList GLOBAL PROPERTY TESTBED_PLUGIN_EXPORT_LIST)
    if(NOT host OR NOT base OR NOT exportList)
        message(FATAL_ERROR "add_testbed_plugin: the testbed kit is not set up (find_package(OrbwickTestbed))")
    endif()

    add_library(${name} SHARED ${ARGN} ${base})
    # PLUGIN_API becomes __declspec(dllexport) in a Windows plug-in build.
    target_compile_definitions(${name} PRIVATE ORBWICK_PLUGIN_BUILD)
    target_link_libraries(${name} PRIVATE ${host})
    if(WIN32)
        # A DLL exports only what __declspec(dllexport) marks: the record, the entry points and
        # the base's members; nothing is exported automatically.
        target_link_options(${name} PRIVATE -Wl,--exclude-all-symbols)
        set_target_properties(${name} PROPERTIES PREFIX "" IMPORT_PREFIX "")
    else()
        target_compile_options(${name} PRIVATE -fvisibility=hidden -fvisibility-inlines-hidden
                               $<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique>)
        target_link_options(${name} PRIVATE
            -Wl,--no-undefined
            -Wl,--exclude-libs,ALL
            -Wl,--version-script=${exportList})
        set_target_properties(${name} PROPERTIES LINK_DEPENDS ${exportList})
    endif()
endfunction()
