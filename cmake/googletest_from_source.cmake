# GoogleTest for a cross-build: Debian ships it built for the build machine
# only, so compile its sources (package "googletest") with the target's
# toolchain. Gives the same GTest::gtest and GTest::gtest_main targets as
# find_package(GTest).
set(HLC_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH
    "GoogleTest sources to build for the target system")
if(NOT EXISTS ${HLC_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources in ${HLC_GOOGLETEST_SOURCE} "
                      "(install the Debian package googletest)")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${HLC_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest
                 EXCLUDE_FROM_ALL SYSTEM)
