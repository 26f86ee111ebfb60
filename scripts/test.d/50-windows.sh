#!/usr/bin/env bash
# The Windows build: cross-compiles the whole program with mingw-w64 in
# build-win32/ (Qt for Windows from the cache, scripts/windows-deps/qt),
# runs every test program under Wine with a Japanese system code page (932)
# - the window's with the offscreen platform -, checks that the Windows
# runner gives the sample site the same lists as the Linux one, then builds
# the package, unpacks it outside the build tree and runs from there the
# real window on Wine's desktop in a virtual X screen.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$root/build-win32"
# Wine takes the system code page from the locale: ja_JP.UTF-8 gives 932.
"$root/scripts/generate-locales" ja_JP.UTF-8

"$root/scripts/build-windows"
qt="$("$root/scripts/windows-deps/qt" 2>/dev/null)"

# A path as Wine's drive Z: (the Unix root) shows it.
wine_path() { printf 'Z:%s' "${1//\//\\}"; }

work="$(mktemp -d)"
xvfb=""
finish() {
  wineserver -k >/dev/null 2>&1 || true
  [[ -n "$xvfb" ]] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT

# A virtual X screen of the stage's own: Wine's desktop, the real window and
# the shell's boxes open there, never on the user's screen.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do
  [[ -s "$work/display" ]] && break
  sleep 0.1
done
if [[ ! -s "$work/display" ]]; then
  echo "Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$(cat "$work/display")"

# A Wine prefix of the build's own, never the user's.
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installer at start
echo "Starting Wine in $WINEPREFIX"
# One Wine server for the whole stage rather than one per program: no
# program then starts while the server of the one before shuts down (once,
# in a full run, the runner's output came back empty).
mkdir -p "$WINEPREFIX"  # the server starts in it; wineboot fills it
wineserver -p
timeout 300 wine wineboot --init >/dev/null 2>&1 || {
  echo "wineboot failed or timed out" >&2
  exit 1
}
# The dialog font of Windows is missing: without a stand-in Wine draws the
# Latin text of boxes in a serif font.
wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'MS UI Gothic' /d IPAPGothic /f \
  >/dev/null 2>&1

# CTest runs each test program under Wine (cmake/run-under-wine.sh), leaving
# out the tests that hold on POSIX only (their names end in "Posix"). The
# test programs find Qt's DLLs on Wine's path; offscreen Qt on Windows
# reads its fonts from a folder. The test programs are as independent of
# each other under Wine as on Linux: as many at once as there are
# processors, all on the one Wine server.
WINEPATH="$(wine_path "$qt/bin")" \
  QT_QPA_FONTDIR="$(wine_path "$(dirname "$(dpkg -L fonts-ipafont-gothic | grep -m1 '/ipagp\.ttf$')")")" \
  ctest --test-dir "$build" -j "$(nproc)" --output-on-failure --timeout 600

# The runner under Wine against the Linux runner, on the sample site.
site="examples/site"
# scripts/test has built the Linux runner in build/ by now.
linux_cli="${HLC_LINUX_BUILD:-$root/build}/cli/htmllinkcheck-cli"
if [[ ! -x "$linux_cli" ]]; then
  "$root/scripts/build" >/dev/null
fi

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
  tr -d '\r' <"$1" | sed -E 's/^(  "targetFolder": ).*,$/\1"(the folder)",/; s/^(    "top": ).*,$/\1"(the folder)",/'
}

windows_cli="$build/cli/htmllinkcheck-cli.exe"
(cd "$root" && run "$work/linux.json" "$linux_cli" --json "$site")
(cd "$root" && run "$work/windows.json" timeout 120 wine "$windows_cli" --json "$site")
# The server check's warnings too.
(cd "$root" && run "$work/linux-server.json" "$linux_cli" --json --server-check "$site")
(cd "$root" && run "$work/windows-server.json" timeout 120 wine "$windows_cli" --json --server-check "$site")
# The whole site's report, with the server check.
(cd "$root" && run "$work/linux-site.json" "$linux_cli" --site --json --server-check "$site")
(cd "$root" && run "$work/windows-site.json" timeout 120 wine "$windows_cli" --site --json --server-check "$site")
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

# The links to other sites: the Windows runner's --external under Wine and
# the Linux runner's, against the tests' own server on 127.0.0.1 (plain
# HTTP: the Windows build of the test server has no TLS), give the same
# results. --recheck: nothing comes from either's cache.
site_server="${HLC_LINUX_BUILD:-$root/build}/external/external_test_site_server"
[[ -x "$site_server" ]] || "$root/scripts/build" >/dev/null
coproc site_server_process { exec "$site_server"; }
read -r port <&"${site_server_process[0]}"
mkdir "$work/external-site"
address="http://127.0.0.1:$port"
printf '<html><body>\n' >"$work/external-site/index.html"
printf '<a href="%s">a</a>\n' "$address/ok" "$address/gone" "$address/old" \
  "$address/page#here" "$address/page#nothere" >>"$work/external-site/index.html"
printf '<a href="mailto:someone@example.org">m</a>\n</body></html>\n' \
  >>"$work/external-site/index.html"
(cd "$work/external-site" && XDG_CACHE_HOME="$work/linux-cache" no_proxy='*' \
  run "$work/linux-external.json" "$linux_cli" --json --server-check --external --recheck .)
(cd "$work/external-site" && no_proxy='*' \
  run "$work/windows-external.json" timeout 120 wine "$windows_cli" --json --server-check \
    --external --recheck .)
server_input="${site_server_process[1]}"
server_pid="$site_server_process_PID"
exec {server_input}>&-  # the server ends with its input
wait "$server_pid" || true
if ! grep -q '"result": "broken", "status": 404' "$work/linux-external.json" ||
    ! diff -u --label linux --label windows <(normalise "$work/linux-external.json") \
    <(normalise "$work/windows-external.json") ||
    ! cmp -s "$work/linux-external.json.status" "$work/windows-external.json.status"; then
  echo "The Windows runner's --external differs from the Linux runner's." >&2
  cat "$work/windows-external.json.err" >&2
  exit 1
fi
echo "The Windows runner's --external checks the links as the Linux runner does."

# The package, unpacked outside the build tree; from here on nothing of the
# build is on Wine's path.
zip="$("$root/scripts/package-windows")"
mkdir "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "$zip")
program="$(find "$work/unpacked" -mindepth 1 -maxdepth 1 -type d)"
# Every library linked into the packaged programs has its notice in
# licenses/: each static or import library from outside the build on their
# link lines (Qt's, libxml2), and the GCC and mingw-w64 runtime that
# -static links in.
licences=(gcc-mingw-w64 mingw-w64)
for exe in app/htmllinkcheck.exe cli/htmllinkcheck-cli.exe; do
  while read -r library; do
    name="$(basename "$library" .a)"  # libxml2
    case "$name" in
      libQt6*) licences+=(qt6-base) ;;
      *) licences+=("$name") ;;
    esac
  done < <(ninja -C "$build" -t commands "$exe" | tail -n 1 | tr ' ' '\n' |
             grep '^/.*\.a$' | grep -v '\.dll\.a$')
done
for licence in $(printf '%s\n' "${licences[@]}" | sort -u); do
  if [[ ! -s "$program/licenses/$licence.txt" ]]; then
    echo "The package has no licenses/$licence.txt for a library linked into its programs." >&2
    ls "$program/licenses" >&2
    exit 1
  fi
done
(cd "$work/サイト" && run "$work/package.json" timeout 120 wine "$program/htmllinkcheck-cli.exe" \
  --json .)

status=0
for windows in windows windows-jp package; do
  if ! diff -u --label linux --label "$windows" <(normalise "$work/linux.json") \
      <(normalise "$work/$windows.json"); then
    echo "($windows ended with status $(cat "$work/$windows.json.status") and said:)" >&2
    cat "$work/$windows.json.err" >&2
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
if ! diff -u --label linux --label windows <(normalise "$work/linux-site.json") \
    <(normalise "$work/windows-site.json") ||
    ! cmp -s "$work/linux-site.json.status" "$work/windows-site.json.status"; then
  echo "The Windows runner's --site differs from the Linux runner's." >&2
  status=1
fi
if ((status)); then
  echo "The Windows runner's lists differ from the Linux runner's." >&2
  exit 1
fi
echo "The Windows runner, built and packaged, lists $site as the Linux runner does."

# The real window on Wine's desktop, with the windows platform plugin and
# the package's DLLs and plugins: the test program goes beside them, with
# the one Qt DLL that only it needs.
cp "$build/app/window_desktop_tests.exe" "$qt/bin/Qt6Test.dll" "$program/"
mkdir -p "$build/wine-data"
(cd "$work/サイト" && HLC_EXPECTED_LISTS="$work/linux.json" XDG_DATA_HOME="$build/wine-data" \
  WINEQT_FORCE_STDERR_LOGGING=1 timeout 300 wine "$program/window_desktop_tests.exe")
rm "$program/window_desktop_tests.exe" "$program/Qt6Test.dll"

# The package's own window, started in the sample site: it opens with its
# caption and closes when asked.
caption="HTMLリンクのチェック"
(cd "$work/サイト" && exec timeout 120 wine "$program/htmllinkcheck.exe") &
window_program=$!
window=""
for _ in $(seq 60); do
  window="$(xdotool search --onlyvisible --name "^$caption\$" 2>/dev/null | head -n 1 || true)"
  [[ -n "$window" ]] && break
  sleep 1
done
if [[ -z "$window" ]]; then
  echo "The packaged window did not open with the caption $caption" >&2
  exit 1
fi
# No window manager: give the window the focus directly, then Alt+F4.
xdotool windowfocus --sync "$window" key --clearmodifiers alt+F4
if ! wait "$window_program"; then
  echo "The packaged window did not end cleanly when closed" >&2
  exit 1
fi
echo "The packaged window opens as $caption in $site and closes when asked."
