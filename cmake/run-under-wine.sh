#!/bin/sh
# CTest's runner for the cross-built test programs: each one under Wine.
# Tests that hold on POSIX only carry "Posix" at the end of their name or of
# their suite's name and are left out here; the Windows-only ones end in
# "Win32" and are built for Windows only.
: "${GTEST_FILTER:=-*Posix.*:*.*Posix}"
: "${WINEDEBUG:=-all}"
export GTEST_FILTER WINEDEBUG
# Wine hands the program no QT_ variable, but a WINEQT_ one under the name
# without "WINE". Qt's messages (and Qt Test's) go to the debugger unless
# told to use stderr.
: "${QT_FORCE_STDERR_LOGGING:=1}"
export QT_FORCE_STDERR_LOGGING
for variable in $(env | sed -n 's/^\(QT_[A-Za-z0-9_]*\)=.*/\1/p'); do
  eval "export WINE$variable=\"\$$variable\""
done
exec wine "$@"
