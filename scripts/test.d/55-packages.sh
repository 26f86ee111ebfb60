#!/usr/bin/env bash
# The packages, installed as a user installs them and removed again.
#
# Debian: scripts/package-debian packs build/ (the build the tests ran on);
# lintian, desktop-file-validate and appstreamcli check it; `apt-get
# install` puts it into this machine, where dpkg's list of its files, the
# runner's --version and lists, and the window started from its menu entry
# on a virtual X screen are checked; then it is purged, with anything its
# installation brought along, so that the machine's packages are as they
# were. A machine that has htmllinkcheck installed already keeps it: the
# package is then checked unpacked only.
#
# Windows: scripts/package-windows packs build-win32/ (the Windows stage's
# build) into the zip and the setup program. In a Wine prefix of its own,
# made afresh under build-win32/, the setup installs silently (/S); the
# installed files are the zip's, both programs' version resource and icon
# read back, "Apps" has the entry with the version, the Start-menu
# shortcut points at the window and starts it; installed again, it replaces
# the first installation; the uninstaller (/S) removes every file, the
# shortcut and the entry, leaving the prefix's files as they were before.
#
# HLC_LINUX_BUILD and HLC_WINDOWS_BUILD name other build folders, HLC_DIST
# another folder for the packages.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
here="$root/scripts/test.d"
windows_build="${HLC_WINDOWS_BUILD:-$root/build-win32}"
version="$(sed -n 's/^project(htmllinkcheck VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
caption="HTMLリンクのチェック"
site="$root/examples/site"
"$root/scripts/generate-locales" ja_JP.UTF-8

as_root() {
  if (($(id -u) == 0)); then "$@"; else sudo "$@"; fi
}
fail() {
  echo "55-packages: $*" >&2
  exit 1
}
now() { echo "$EPOCHREALTIME"; }
took() { awk -v from="$1" -v to="$(now)" 'BEGIN { printf "%.1f s", to - from }'; }

work="$(mktemp -d)"
xvfb=""
installed=""
packages_before=""
# Purges the Debian package when this stage installed it, and whatever its
# installation brought along.
remove_deb() {
  [[ -n "$installed" ]] || return 0
  installed=""
  DEBIAN_FRONTEND=noninteractive as_root apt-get purge -y -q htmllinkcheck >"$work/purge.log" 2>&1 ||
    { cat "$work/purge.log" >&2; return 1; }
  local added
  added="$(comm -13 <(echo "$packages_before") <(installed_packages))"
  if [[ -n "$added" ]]; then
    # shellcheck disable=SC2086  # one package name a line
    DEBIAN_FRONTEND=noninteractive as_root apt-get purge -y -q $added >>"$work/purge.log" 2>&1
  fi
}
finish() {
  remove_deb || echo "55-packages: could not purge htmllinkcheck again" >&2
  WINEPREFIX="${WINEPREFIX:-/nonexistent}" wineserver -k >/dev/null 2>&1 || true
  [[ -n "$xvfb" ]] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT
installed_packages() {
  dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' | awk '$1 ~ /^.i/ { print $2 }' | sort
}

# A virtual X screen of the stage's own for the windows of both systems.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do
  [[ -s "$work/display" ]] && break
  sleep 0.1
done
[[ -s "$work/display" ]] || { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; }
export DISPLAY=":$(cat "$work/display")"

# Waits for a window with the caption to show; prints its id.
find_window() {
  local window=""
  for _ in $(seq 60); do
    window="$(xdotool search --onlyvisible --name "^$caption\$" 2>/dev/null | head -n 1 || true)"
    [[ -n "$window" ]] && break
    sleep 1
  done
  echo "$window"
}

# ---------------------------------------------------------------- Debian
started="$(now)"
echo "--- The Debian package"
deb="$("$root/scripts/package-debian" ${HLC_LINUX_BUILD:+"$HLC_LINUX_BUILD"})"
linux_build="${HLC_LINUX_BUILD:-$root/build}"
[[ "$(basename "$deb")" == "htmllinkcheck_${version}_amd64.deb" ]] ||
  fail "the package is $deb, not htmllinkcheck_${version}_amd64.deb"
[[ "$(dpkg-deb -f "$deb" Version)" == "$version" ]] || fail "the package's version is not $version"
# The dependencies come from the libraries the programs link.
depends="$(dpkg-deb -f "$deb" Depends)"
for library in libqt6widgets6 libxml2 libicu libglib2.0-0 libc6; do
  [[ "$depends" == *"$library"* ]] || fail "the package does not depend on $library: $depends"
done
# What the window needs at run time beside the libraries: a Japanese font,
# Qt's Japanese texts, and xdg-open, through which Qt opens a double-clicked
# entry and the read-me (without it nothing opens, and nothing says so).
recommends="$(dpkg-deb -f "$deb" Recommends)"
for package in fonts-ipafont-gothic qt6-translations-l10n xdg-utils; do
  [[ "$recommends" == *"$package"* ]] || fail "the package does not recommend $package: $recommends"
done
lintian_status=0
lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 || lintian_status=$?
grep -v '^running with root privileges' "$work/lintian.log" || true
((lintian_status == 0)) || fail "lintian finds fault with $deb"

# Where the package puts its files: installed into the machine, or, when the
# machine has htmllinkcheck already, unpacked into a folder.
if dpkg-query -W -f='${db:Status-Abbrev}' htmllinkcheck 2>/dev/null | grep -q '^.i'; then
  echo "htmllinkcheck $(dpkg-query -W -f='${Version}' htmllinkcheck) is installed on this" \
       "machine: the package is checked unpacked, the installed one left as it is."
  dpkg-deb -x "$deb" "$work/unpacked"
  prefix="$work/unpacked"
  dpkg-deb -c "$deb" | awk '{ print $NF }' | sed 's|^\./|/|; s|/$||' | grep -v '^$' >"$work/files"
else
  packages_before="$(installed_packages)"
  installed=yes
  DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -q --no-install-recommends "$deb" \
    >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; fail "apt-get install $deb failed"; }
  prefix=""
  dpkg -L htmllinkcheck >"$work/files"
  as_root dpkg --verify htmllinkcheck || fail "dpkg --verify finds the installed files changed"
fi
expected=(/usr/bin/htmllinkcheck /usr/bin/htmllinkcheck-cli
          /usr/share/man/man1/htmllinkcheck.1.gz /usr/share/man/man1/htmllinkcheck-cli.1.gz
          /usr/share/doc/htmllinkcheck/changelog.gz /usr/share/doc/htmllinkcheck/copyright
          /usr/share/doc/htmllinkcheck/README-ja.txt)
for size in 16 24 32 48 64 128 256; do
  icon="/usr/share/icons/hicolor/${size}x${size}/apps/htmllinkcheck.png"
  expected+=("$icon")
  file -b "$prefix$icon" | grep -q "^PNG image data, $size x $size," ||
    fail "$icon is not a PNG picture of $size x $size"
done
for path in "${expected[@]}"; do
  grep -qx "$path" "$work/files" || fail "the package has no $path"
done
desktop="$(grep '^/usr/share/applications/.*\.desktop$' "$work/files")"
metainfo="$(grep '^/usr/share/metainfo/.*\.metainfo\.xml$' "$work/files")"
[[ "$(wc -l <<<"$desktop")" == 1 && "$(wc -l <<<"$metainfo")" == 1 ]] ||
  fail "the package should hold one menu entry and one metadata file: $desktop $metainfo"
# The software centre finds the menu entry by the metadata's name.
[[ "$(basename "$desktop" .desktop)" == "$(basename "$metainfo" .metainfo.xml)" ]] ||
  fail "$desktop and $metainfo do not name the same program"
grep -q "<launchable type=\"desktop-id\">$(basename "$desktop")</launchable>" "$prefix$metainfo" ||
  fail "$metainfo does not launch $(basename "$desktop")"
desktop-file-validate "$prefix$desktop" || fail "desktop-file-validate finds fault with $desktop"
appstreamcli validate --no-net "$prefix$metainfo" || fail "appstreamcli finds fault with $metainfo"
grep -q "<release version=\"$version\"" "$prefix$metainfo" || fail "$metainfo has no release $version"
changelog="$(zcat "$prefix/usr/share/doc/htmllinkcheck/changelog.gz" | dpkg-parsechangelog -l - -S Version)"
[[ "$changelog" == "$version" ]] || fail "the changelog's newest entry is $changelog, not $version"

if [[ -z "$prefix" ]]; then
  # The installed programs, as found on the path.
  [[ "$(command -v htmllinkcheck-cli)" == /usr/bin/htmllinkcheck-cli ]] ||
    fail "htmllinkcheck-cli on the path is $(command -v htmllinkcheck-cli), not /usr/bin's"
  [[ "$(htmllinkcheck-cli --version)" == "htmllinkcheck-cli $version" ]] ||
    fail "htmllinkcheck-cli --version says $(htmllinkcheck-cli --version)"
  # The same lists as the tested build's runner.
  status=0
  (cd "$site" && htmllinkcheck-cli --json . >"$work/installed.json") || status=$?
  ((status == 1)) || fail "the installed runner ended with $status on the sample site"
  (cd "$site" && "$linux_build/cli/htmllinkcheck-cli" --json . >"$work/built.json") || true
  diff -u "$work/built.json" "$work/installed.json" ||
    fail "the installed runner lists the sample site otherwise than the built one"
  man -l --warnings /usr/share/man/man1/htmllinkcheck-cli.1.gz 2>&1 >/dev/null | grep . &&
    fail "man warns about htmllinkcheck-cli's manual page"

  # The window as the menu starts it: the entry's command with the sample
  # site for %f, on the virtual screen (the xcb platform, as on a desktop).
  exec_line="$(sed -n 's/^Exec=//p' "$desktop")"
  [[ "$exec_line" == "htmllinkcheck %f" ]] || fail "the menu entry runs \"$exec_line\""
  (cd "$work" && exec env -u QT_QPA_PLATFORM htmllinkcheck "$site") >"$work/window.log" 2>&1 &
  window_program=$!
  window="$(find_window)"
  kill "$window_program" 2>/dev/null || true
  wait "$window_program" 2>/dev/null || true
  if [[ -z "$window" ]]; then
    cat "$work/window.log" >&2
    fail "the installed window did not open with the caption $caption"
  fi
  echo "The installed window opens as $caption."

  remove_deb
  ! dpkg-query -W -f='${db:Status-Abbrev}' htmllinkcheck 2>/dev/null | grep -q '^.i' ||
    fail "htmllinkcheck is still installed after apt-get purge"
  while read -r path; do
    [[ -f "$path" ]] && fail "$path is still there after apt-get purge"
  done <"$work/files"
  [[ "$(installed_packages)" == "$packages_before" ]] ||
    fail "the machine's packages differ after the stage: $(diff <(echo "$packages_before") <(installed_packages))"
fi
echo "55-packages: the Debian package took $(took "$started")."

# ---------------------------------------------------------------- Windows
started="$(now)"
echo "--- The Windows installer"
zip="$(HLC_WINDOWS_BUILD="${HLC_WINDOWS_BUILD:-}" "$root/scripts/package-windows")"
setup="$(dirname "$zip")/htmllinkcheck-$version-setup.exe"
[[ -s "$setup" ]] || fail "scripts/package-windows wrote no $setup"
mkdir "$work/zip"
(cd "$work/zip" && cmake -E tar xf "$zip")
zipped="$work/zip/htmllinkcheck-$version"

# A fresh Wine prefix of the stage's own, with a home folder of its own
# for the user's folders that Wine links there.
export WINEPREFIX="$windows_build/setup-wineprefix" WINEDEBUG=-all LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
# No Mono or Gecko installer at start, and no menu entries of the Linux
# desktop for the Start menu's.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" HOME="$work/home"
mkdir -p "$HOME"
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
timeout 300 wine wineboot --init >/dev/null 2>&1 || fail "wineboot failed or timed out"
wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'MS UI Gothic' /d IPAPGothic /f \
  >/dev/null 2>&1
drive_c="$WINEPREFIX/drive_c"
prefix_files() { (cd "$drive_c" && find . -mindepth 1 -not -path './windows/*' | sort); }
prefix_files >"$work/before"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\htmllinkcheck'
registry() {
  # reg writes in the console's code page, 932 here.
  wine reg query "$key" /v "$1" 2>/dev/null | iconv -f CP932 -t UTF-8 | tr -d '\r' |
    sed -n "s/^ *$1 *REG_[A-Z]* *//p"
}

# A folder typed in that holds another program's files under the names that
# the package has: the setup refuses it and leaves every file as it was (the
# uninstaller would delete them by those names).
other="$work/other-program"
mkdir -p "$other/platforms"
echo "another program" >"$other/other.exe"
echo "another program's Qt" >"$other/Qt6Core.dll"
echo "another program's plugin" >"$other/platforms/qwindows.dll"
(cd "$other" && find . -type f | sort | xargs sha256sum) >"$work/other-before"
status=0
timeout 300 wine "$setup" /S "/D=$(winepath -w "$other")" || status=$?
((status != 0)) || fail "the setup program installed into a folder that holds other files"
diff -u --label before --label after "$work/other-before" \
  <(cd "$other" && find . -type f | sort | xargs sha256sum) ||
  fail "the setup program changed a folder that holds other files"
[[ -z "$(registry DisplayName)" ]] || fail "the refused setup made an entry in \"Apps\""

timeout 300 wine "$setup" /S || fail "the setup program failed"
local_appdata="$(winepath -u "$(wine cmd /c echo %LOCALAPPDATA% | tr -d '\r')")"
program="${local_appdata%/}/Programs/htmllinkcheck"
[[ -x "$program/htmllinkcheck.exe" && -x "$program/uninstall.exe" ]] ||
  fail "the setup program installed nothing into $program"
diff -r --exclude=uninstall.exe "$zipped" "$program" ||
  fail "the installed files differ from the zip's"

# The version resource and the icon of both programs.
for exe in htmllinkcheck htmllinkcheck-cli; do
  wrestool -x --raw -t 16 "$program/$exe.exe" | python3 "$here/55-packages.version-resource.py" \
    >"$work/$exe.version"
  case "$exe" in
    htmllinkcheck) description="$caption" ;;
    *) description="$caption (コマンドライン)" ;;
  esac
  quad="$version"
  while [[ "$(tr -cd . <<<"$quad")" != "..." ]]; do quad="$quad.0"; done
  for line in "FileVersion#=$quad" "ProductVersion#=$quad" "041104B0/FileVersion=$version" \
      "041104B0/ProductVersion=$version" "041104B0/ProductName=$caption" \
      "041104B0/FileDescription=$description" "041104B0/OriginalFilename=$exe.exe"; do
    grep -qxF "$line" "$work/$exe.version" ||
      { cat "$work/$exe.version" >&2; fail "$exe.exe's version resource has no $line"; }
  done
  wrestool -x -t 14 "$program/$exe.exe" >"$work/$exe.ico"
  diff <(icotool -l "$root/packaging/icons/htmllinkcheck.ico") <(icotool -l "$work/$exe.ico") ||
    fail "$exe.exe does not carry the program icon"
done

[[ "$(registry DisplayVersion)" == "$version" ]] || fail "\"Apps\" does not show the version $version"
[[ "$(registry DisplayName)" == "$caption" ]] || fail "\"Apps\" does not show the name $caption"
uninstaller="$(registry QuietUninstallString)"
[[ "$(winepath -u "$(registry InstallLocation)")" == "$program" ]] ||
  fail "\"Apps\" does not have the installed folder"

# The Start menu's shortcut: its target is the installed window, and it
# starts it.
shortcut="$(comm -13 "$work/before" <(prefix_files) | grep '/Start Menu/Programs/.*\.lnk$' || true)"
[[ "$(wc -l <<<"$shortcut")" == 1 && -n "$shortcut" ]] || fail "no Start-menu shortcut: $shortcut"
shortcut="$drive_c/${shortcut#./}"
[[ "$(basename "$shortcut")" == "$caption.lnk" ]] || fail "the shortcut is named $(basename "$shortcut")"
target="$(lnkinfo "$shortcut" | sed -n 's/^[[:space:]]*Local path[[:space:]]*: //p' | head -n 1)"
[[ "$(winepath -u "$target")" == "$program/htmllinkcheck.exe" ]] ||
  fail "the shortcut points at $target"
# It starts the window in the user's documents, which the window opens.
start_in="$(lnkinfo "$shortcut" | sed -n 's/^[[:space:]]*Working directory[[:space:]]*: //p' | head -n 1)"
documents="$(wine cmd /c echo %USERPROFILE%\\Documents | tr -d '\r')"
[[ "$(winepath -u "$start_in")" == "$(winepath -u "$documents")" ]] ||
  fail "the shortcut starts in $start_in, not in $documents"
wine start "$(winepath -w "$shortcut")" >/dev/null 2>&1
window="$(find_window)"
[[ -n "$window" ]] || fail "the Start-menu shortcut did not open the window $caption"
xdotool windowfocus --sync "$window" key --clearmodifiers alt+F4
for _ in $(seq 60); do
  xdotool search --onlyvisible --name "^$caption\$" >/dev/null 2>&1 || break
  sleep 1
done
echo "The installed window opens from the Start menu as $caption."

# Installed again over itself (the setup uninstalls the earlier
# installation first): the files are the zip's again, and a file that the
# user put there stays.
echo "an earlier version's file" >"$program/left-behind.txt"
timeout 300 wine "$setup" /S || fail "the setup program failed over an installation"
diff -r --exclude=uninstall.exe --exclude=left-behind.txt "$zipped" "$program" ||
  fail "the files installed over an installation differ from the zip's"
[[ -e "$program/left-behind.txt" ]] ||
  fail "installing over an installation removed a file it had not installed"
rm "$program/left-behind.txt"

# Silently uninstalled, as "Apps" would. The uninstaller runs on from a
# copy of its own in the temporary folder, which Windows deletes at the next
# start: the stage waits for every program of the prefix to end, then
# restarts it.
[[ "$uninstaller" =~ ^\"(.*)\"\ /S$ ]] || fail "the quiet uninstall command is $uninstaller"
timeout 300 wine "${BASH_REMATCH[1]}" /S || fail "the uninstaller failed"
timeout 300 wineserver -w || fail "the uninstaller did not end"
timeout 300 wine wineboot --restart >/dev/null 2>&1 || fail "wineboot --restart failed"
timeout 300 wineserver -w
[[ ! -e "$program" ]] || fail "the uninstaller left $program: $(find "$program")"
[[ -z "$(registry DisplayName)" ]] || fail "the uninstaller left the entry in \"Apps\""
# Wine's restart deletes the copy but leaves its folder, empty, which
# Windows deletes too.
prefix_files | grep -v '^\./users/[^/]*/Temp/~nsu[^/]*\.tmp$' >"$work/after"
if ! diff -u --label before --label after "$work/before" "$work/after"; then
  fail "the uninstaller did not remove every file it installed"
fi
wineserver -k
rm -rf "$WINEPREFIX"
echo "55-packages: the Windows installer took $(took "$started")."
