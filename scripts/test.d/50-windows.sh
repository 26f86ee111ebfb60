#!/usr/bin/env bash
# The Windows build: cross-compiles the engine, the runner and their tests
# with mingw-w64 in build-win32/, runs every test program under Wine with a
# Japanese system code page (932), then checks that the Windows runner gives
# the sample site the same lists as the Linux one.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$root/build-win32"
# Wine takes the system code page from the locale: ja_JP.UTF-8 gives 932.
"$root/scripts/generate-locales" ja_JP.UTF-8

# libxml2 for the server check, cross-built once into the cache.
libxml2="$(bash "$root/scripts/windows-deps/libxml2.sh")"
libxml2_config=("$libxml2"/lib/cmake/libxml2-*)

cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DLibXml2_DIR="${libxml2_config[0]}" \
  -DHTMLLINKCHECK_BUILD_APP=OFF -DCMAKE_BUILD_TYPE=Release
cmake --build "$build"

# A Wine prefix of the build's own, never the user's.
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installer at start
unset DISPLAY
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
echo "Starting Wine in $WINEPREFIX"
timeout 300 wine wineboot --init >/dev/null 2>&1 || {
  echo "wineboot failed or timed out" >&2
  exit 1
}

# CTest runs each test program under Wine (cmake/run-under-wine.sh), leaving
# out the tests that hold on POSIX only (their names end in "Posix").
ctest --test-dir "$build" --output-on-failure --timeout 600

# The runner under Wine against the Linux runner, on the sample site.
site="examples/site"
if [[ ! -d "$root/$site" ]]; then
  echo "SKIPPED: $site is missing, so the Windows runner is not compared with the Linux one."
  exit 0
fi
# scripts/test has built the Linux runner in build/ by now.
linux_cli="${HLC_LINUX_BUILD:-$root/build}/cli/htmllinkcheck-cli"
if [[ ! -x "$linux_cli" ]]; then
  "$root/scripts/build" >/dev/null
fi
windows_cli="$build/cli/htmllinkcheck-cli.exe"
work="$(mktemp -d)"
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT

# Runs one runner; keeps its output and exit status (1 means "something is
# missing", which the sample site has on purpose).
run() {
  local out="$1"
  shift
  local status=0
  "$@" >"$out" 2>"$out.err" || status=$?
  echo "$status" >"$out.status"
  if ((status > 1)); then
    echo "$* failed with status $status:" >&2
    cat "$out.err" >&2
    exit 1
  fi
}
# Only the folder's spelling differs between the systems (and Windows ends
# its lines with CR LF).
normalise() {
  tr -d '\r' <"$1" | sed -E 's/^(  "targetFolder": ).*,$/\1"(the folder)",/'
}

(cd "$root" && run "$work/linux.json" "$linux_cli" --json "$site")
(cd "$root" && run "$work/windows.json" timeout 120 wine "$windows_cli" --json "$site")
# The server check's warnings too.
(cd "$root" && run "$work/linux-server.json" "$linux_cli" --json --server-check "$site")
(cd "$root" && run "$work/windows-server.json" timeout 120 wine "$windows_cli" --json --server-check "$site")
# The same site in a folder with a Japanese name: the folder reaches the
# runner through the wide command line.
mkdir -p "$work/サイト"
cp -r "$root/$site/." "$work/サイト/"
(cd "$work" && run "$work/windows-jp.json" timeout 120 wine "$windows_cli" --json "サイト")
if ! grep -q '"targetFolder": ".*\\\\サイト",' "$work/windows-jp.json"; then
  echo "The Windows runner did not take the folder サイト:" >&2
  cat "$work/windows-jp.json" "$work/windows-jp.json.err" >&2
  exit 1
fi

status=0
for windows in windows windows-jp; do
  if ! diff -u --label linux --label "$windows" <(normalise "$work/linux.json") \
      <(normalise "$work/$windows.json"); then
    status=1
  fi
  if ! cmp -s "$work/linux.json.status" "$work/$windows.json.status"; then
    echo "Exit status: linux $(cat "$work/linux.json.status"), $windows $(cat "$work/$windows.json.status")" >&2
    status=1
  fi
done
# The server check: the same warnings and the same exit status.
if ! diff -u --label linux --label windows <(normalise "$work/linux-server.json") \
    <(normalise "$work/windows-server.json") ||
    ! cmp -s "$work/linux-server.json.status" "$work/windows-server.json.status"; then
  echo "The Windows runner's --server-check differs from the Linux runner's." >&2
  status=1
fi
if ((status)); then
  echo "The Windows runner's lists differ from the Linux runner's." >&2
  exit 1
fi
echo "The Windows runner lists $site as the Linux runner does."
