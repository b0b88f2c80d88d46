# Cross-compiles the wizard into a Windows executable with Debian's mingw-w64 and the static Qt that
# scripts/build-windows-toolchain.sh builds. The tests then run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PLATEIMPORTER_MINGW x86_64-w64-mingw32)
# Qt was built with the posix thread model; the win32 one has no std::thread.
set(CMAKE_C_COMPILER ${PLATEIMPORTER_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PLATEIMPORTER_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${PLATEIMPORTER_MINGW}-windres)
# One executable and nothing beside it: libstdc++, libgcc and winpthread are linked in too.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")

# scripts/build-windows.sh names the toolchain folder (scripts/windows-toolchain.sh knows where it
# is); the cache keeps it for CMake's later runs, and CMake's own test projects are handed it.
set(PLATEIMPORTER_WINDOWS_TOOLCHAIN "$ENV{PLATEIMPORTER_WINDOWS_TOOLCHAIN}" CACHE PATH
    "The cache folder of scripts/build-windows-toolchain.sh")
if(NOT PLATEIMPORTER_WINDOWS_TOOLCHAIN)
    message(FATAL_ERROR "No Windows toolchain named: configure with scripts/build-windows.sh")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PLATEIMPORTER_WINDOWS_TOOLCHAIN)
set(PLATEIMPORTER_WINDOWS_QT "${PLATEIMPORTER_WINDOWS_TOOLCHAIN}/qt")

set(CMAKE_FIND_ROOT_PATH /usr/${PLATEIMPORTER_MINGW} "${PLATEIMPORTER_WINDOWS_QT}")
set(CMAKE_PREFIX_PATH "${PLATEIMPORTER_WINDOWS_QT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test executables run under Wine, in a prefix of the build tree's own (see the script).
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh")
