#!/usr/bin/env bash
# The tests that take on an ordinary user's rights, run from a folder inside
# one that only its owner may enter (as a checkout in /root or in a Debian
# home folder is): what such a test does as that user must not strand the
# tests after it in the same process.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${HLC_BUILD:-$root/build}"

private="$(mktemp -d)"  # mode 0700
trap 'rm -rf "$private"' EXIT
mkdir "$private/checkout"
chmod 0755 "$private/checkout"
cd "$private/checkout"
for suite in test_support/test_support_tests analysis/analysis_tests cli/cli_tests cli/cli_site_tests; do
  echo "$suite from $PWD ($(id -un))"
  "$build/$suite" --gtest_brief=1
done
