# Cross-building the Windows (x86-64) program on Debian with mingw-w64:
#   cmake -S . -B build-win32 -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#     -DHLC_WINDOWS_QT="$(scripts/windows-deps/qt)"
# (or -DHTMLLINKCHECK_BUILD_APP=OFF for the engine and the runner alone).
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

# Qt built for Windows lives in a prefix of its own: a second find root, so
# that its packages are found and their paths inside it are not re-rooted
# under the compiler's. Its moc, rcc and uic are the build machine's Qt of
# the same version.
set(HLC_WINDOWS_QT "" CACHE PATH "Qt for Windows (the prefix scripts/windows-deps/qt prints)")
if(HLC_WINDOWS_QT)
  list(APPEND CMAKE_FIND_ROOT_PATH ${HLC_WINDOWS_QT})
  file(GLOB _hlc_host_qt /usr/lib/*/cmake/Qt6HostInfo)
  if(NOT _hlc_host_qt)
    message(FATAL_ERROR "No Qt host tools for the cross-build (install qt6-base-dev-tools)")
  endif()
  list(GET _hlc_host_qt 0 _hlc_host_qt)
  get_filename_component(_hlc_host_qt "${_hlc_host_qt}" DIRECTORY)
  set(QT_HOST_PATH /usr CACHE PATH "The build machine's Qt, for its tools")
  set(QT_HOST_PATH_CMAKE_DIR ${_hlc_host_qt} CACHE PATH "The CMake files of QT_HOST_PATH")
  # Qt's Japanese texts are the same file for every system.
  set(HLC_QT_TRANSLATIONS /usr/share/qt6/translations CACHE PATH
      "Qt's translations, to copy beside the window program")
endif()

# Self-contained programs: no libstdc++, libgcc or winpthread DLLs to ship
# next to them (or to find on Wine's path).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# CTest runs the test programs under Wine (WINEPREFIX and LANG come from
# the caller; scripts/test.d/50-windows.sh sets them).
set(CMAKE_CROSSCOMPILING_EMULATOR /bin/sh ${CMAKE_CURRENT_LIST_DIR}/run-under-wine.sh)
