# Cross-compiles the 64-bit Windows modules (Orbwick.dll, the stand-in host's DLL and the
# Windows loader) with Debian's mingw-w64 toolchain.
#
# The win32-threads variant of the compilers is used on purpose: nothing here needs
# std::thread or std::mutex, and it leaves no libwinpthread-1.dll to ship. The C++ runtime
# is linked statically into every module, so a module needs only system DLLs and the host
# library; each module then has its own copy of the runtime, and all of them allocate
# through the same msvcrt heap, so memory may change hands across the module boundary.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ORBWICK_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ORBWICK_MINGW_TRIPLET}-gcc-win32)
set(CMAKE_CXX_COMPILER ${ORBWICK_MINGW_TRIPLET}-g++-win32)
set(CMAKE_RC_COMPILER ${ORBWICK_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${ORBWICK_MINGW_TRIPLET}-ar CACHE FILEPATH "archiver")
set(CMAKE_RANLIB ${ORBWICK_MINGW_TRIPLET}-ranlib CACHE FILEPATH "ranlib")

set(CMAKE_FIND_ROOT_PATH /usr/${ORBWICK_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libstdc++ -static-libgcc")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libstdc++ -static-libgcc")
