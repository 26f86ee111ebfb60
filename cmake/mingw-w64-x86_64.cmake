# Cross-building the Windows (x86-64) program on Debian with mingw-w64:
#   cmake -S . -B build-win32 -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DHTMLLINKCHECK_BUILD_APP=OFF
# The tests then run under Wine through CTest (the emulator below).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_hlc_mingw x86_64-w64-mingw32)
# The "posix" flavour carries the full C++ thread support of libstdc++.
find_program(CMAKE_C_COMPILER NAMES ${_hlc_mingw}-gcc-posix ${_hlc_mingw}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${_hlc_mingw}-g++-posix ${_hlc_mingw}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${_hlc_mingw}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${_hlc_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Self-contained programs: no libstdc++, libgcc or winpthread DLLs to ship
# next to them (or to find on Wine's path).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# CTest runs the test programs under Wine (WINEPREFIX and LANG come from
# the caller; scripts/test.d/50-windows.sh sets them).
set(CMAKE_CROSSCOMPILING_EMULATOR /bin/sh ${CMAKE_CURRENT_LIST_DIR}/run-under-wine.sh)
