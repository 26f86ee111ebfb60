#!/usr/bin/env bash
# The parallel link check, search and server check under ThreadSanitizer, in
# build-tsan:
# only the engine and the runner (no window), and only their tests that run
# pages on several threads, so the stage stays short on a two-core machine.
# Any report fails the stage.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$root/build-tsan"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DHTMLLINKCHECK_BUILD_APP=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
cmake --build "$build" --target analysis_tests cli_tests server_check_tests site_check_tests

export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
"$build/analysis/analysis_tests" --gtest_brief=1 \
  --gtest_filter='*Parallel*:KnownTargets*:*StyleSheet*:*Search*'
"$build/server_check/server_check_tests" --gtest_brief=1 \
  --gtest_filter='*ThreadsChangesNothing*:*ReadAlongWithTheLinkCheck*:SiteFiles*:TextPool*'
"$build/cli/cli_tests" --gtest_brief=1 --gtest_filter='RunnerParallel*'
"$build/site_check/site_check_tests" --gtest_brief=1 \
  --gtest_filter='*ThreadsChangesNothing*:*Unopenable*:*Progress*'
