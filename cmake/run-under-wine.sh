#!/bin/sh
# CTest's runner for the cross-built test programs: each one under Wine.
# Tests that hold on POSIX only carry "Posix" at the end of their name or of
# their suite's name and are left out here; the Windows-only ones end in
# "Win32" and are built for Windows only.
: "${GTEST_FILTER:=-*Posix.*:*.*Posix}"
: "${WINEDEBUG:=-all}"
export GTEST_FILTER WINEDEBUG
exec wine "$@"
