#!/usr/bin/env bash
# The whole test suite again, built with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan (the screen tests at two of their
# four scales). Any report, a leak among them, fails the stage.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$root/build-asan"

# -O1 and line tables only (-g1) keep the build and the run quick; the
# reports still name file and line.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DHTMLLINKCHECK_SANITIZE=ON >/dev/null
# Only the programs that the tests run, with what they depend on: every path
# into the build on CTest's test commands. The benchmarks, the window's own
# program and the tests' web server for the Windows stage run in no test.
programs=()
while IFS= read -r word; do
  word="${word#\"}" word="${word%\"}"
  if [[ "$word" == "$build"/* ]]; then programs+=("${word#"$build"/}"); fi
done < <(find "$build" -name CTestTestfile.cmake -exec grep -h '^add_test(' {} + |
           grep -o '"[^"]*"' | sort -u)
if ((${#programs[@]} == 0)); then
  echo "20-sanitizers: CTest lists no test programs in $build" >&2
  exit 1
fi
cmake --build "$build" --target "${programs[@]}"

# Allocation stacks come from the frame pointers (ASan's fast unwinder): the
# slow one, which also sees through the system's libraries that keep none,
# makes the tests several times slower (the window's tests 68 s against
# 9 s). For a whole allocation stack through Qt or GLib in a report, run the
# test again with fast_unwind_on_malloc=0 added to ASAN_OPTIONS.
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export QT_QPA_PLATFORM=offscreen
# The screen tests at two of the main suite's four scales: at 1 the desktop
# screen holds the layout and the smaller ones scroll, at 1.5 every screen
# scrolls at a fractional scale with its rounding and the icons drawn for a
# device pixel ratio above 1. 1.25 and 2 take the same paths of the
# program's code with other sizes.
ctest --test-dir "$build" -j "$(nproc)" --output-on-failure \
  -E '^window_screen_tests_scale_(1\.25|2)$'
