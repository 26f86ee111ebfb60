#!/usr/bin/env bash
# The helper scripts' own failure paths, in a few seconds: a cross-built
# dependency whose build fails in any step is not kept as complete (later
# runs would take it from the cache for good), and scripts/screenshot leaves
# alone a folder at the place of its copy of the sample site that it did not
# make (a checkout in /tmp/htmllinkcheck).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A script like scripts/windows-deps/*.sh, whose build function fails in
# its middle step ($1 = fail) or not, its last step succeeding either way.
cat >"$work/deps.sh" <<'SCRIPT'
set -euo pipefail
source "$HLC_ROOT/scripts/windows-deps/cache.sh"
build() {
  local stage="$2"
  mkdir -p "$stage/bin"
  if [[ "$MODE" == fail ]]; then cp "$(dirname "$stage")/no-such.dll" "$stage/bin/" 2>/dev/null; fi
  echo "built" >"$stage/bin/result"
}
windows_deps_build "$PREFIX" "a $MODE build" build
echo "$PREFIX"
SCRIPT
prefix="$work/cache/htmllinkcheck/failing-1-key-mingw"
if HLC_ROOT="$root" MODE=fail PREFIX="$prefix" bash "$work/deps.sh" >/dev/null 2>"$work/log" ||
    [[ -e "$prefix" ]]; then
  cat "$work/log" >&2
  echo "10-build-scripts: a build with a failed step ended 0 or was kept" >&2
  exit 1
fi
prefix="$work/cache/htmllinkcheck/good-1-key-mingw"
HLC_ROOT="$root" MODE=good PREFIX="$prefix" bash "$work/deps.sh" >/dev/null 2>"$work/log" ||
  { cat "$work/log" >&2; echo "10-build-scripts: a good build failed" >&2; exit 1; }
[[ -f "$prefix/.complete" && -f "$prefix/bin/result" ]] ||
  { echo "10-build-scripts: a good build was not kept" >&2; exit 1; }
echo "10-build-scripts: a failed build step is a failure; a good build is kept."

# A folder there already, with a file of its own: the screenshot script
# ends with a failure and leaves it as it was, also when its virtual
# display (here an xvfb-run that fails at once) does not come up.
mkdir -p "$work/tmp/htmllinkcheck/site" "$work/bin"
echo "work of my own" >"$work/tmp/htmllinkcheck/notes.txt"
printf '#!/bin/sh\nexit 1\n' >"$work/bin/xvfb-run"
chmod +x "$work/bin/xvfb-run"
status=0
PATH="$work/bin:$PATH" TMPDIR="$work/tmp" timeout 60 bash "$root/scripts/screenshot" \
  /bin/true >"$work/log" 2>&1 || status=$?
if ((status == 0)) || [[ ! -f "$work/tmp/htmllinkcheck/notes.txt" ]]; then
  cat "$work/log" >&2
  echo "10-build-scripts: scripts/screenshot removed a folder it had not made" >&2
  exit 1
fi
echo "10-build-scripts: scripts/screenshot leaves a folder it did not make alone."
