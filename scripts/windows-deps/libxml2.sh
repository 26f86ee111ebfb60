#!/usr/bin/env bash
# libxml2 for Windows: cross-built once with mingw-w64 from Debian's own
# source, at the version of the machine's libxml2-dev, as a static library
# with the HTML parser and without other libraries (no iconv, zlib or lzma:
# the server check hands it UTF-8 only). Prints the install prefix on stdout;
# progress goes to stderr.
#
# The result lives in ${XDG_CACHE_HOME:-~/.cache}/htmllinkcheck/libxml2-VERSION-KEY-mingw,
# KEY a hash of the options and the compiler, so a clean checkout never
# rebuilds it and a change of either always does. It is built in a scratch
# folder beside it and renamed into place when complete.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
mingw=x86_64-w64-mingw32

version="$(dpkg-query -W -f='${Version}' libxml2-dev 2>/dev/null || true)"
if [[ -z "$version" ]]; then
  echo "$0: libxml2-dev is not installed (scripts/install-deps)" >&2
  exit 1
fi

options=(
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_SHARED_LIBS=OFF
  -DCMAKE_SYSTEM_NAME=Windows
  -DCMAKE_SYSTEM_PROCESSOR=x86_64
  -DCMAKE_C_COMPILER=$mingw-gcc-posix
  -DCMAKE_FIND_ROOT_PATH=/usr/$mingw
  -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER
  -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY
  -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY
  -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY
  -DLIBXML2_WITH_ICONV=OFF
  -DLIBXML2_WITH_ICU=OFF
  -DLIBXML2_WITH_LZMA=OFF
  -DLIBXML2_WITH_ZLIB=OFF
  -DLIBXML2_WITH_HTTP=OFF
  -DLIBXML2_WITH_FTP=OFF
  -DLIBXML2_WITH_MODULES=OFF
  -DLIBXML2_WITH_PYTHON=OFF
  -DLIBXML2_WITH_PROGRAMS=OFF
  -DLIBXML2_WITH_TESTS=OFF
  -DLIBXML2_WITH_THREADS=ON
)
compiler="$($mingw-gcc-posix -dumpfullversion 2>/dev/null || echo none)"
key="$(printf '%s\n' "$compiler" "${options[@]}" | sha256sum | cut -c1-12)"
prefix="${XDG_CACHE_HOME:-$HOME/.cache}/htmllinkcheck/libxml2-${version//[:~]/_}-$key-mingw"

if [[ -f "$prefix/.complete" ]]; then
  echo "Using libxml2 $version for Windows from $prefix" >&2
  echo "$prefix"
  exit 0
fi

parent="$(dirname "$prefix")"
mkdir -p "$parent"
exec {lock}>"$prefix.lock"
flock "$lock"  # a second run at the same time waits for the first
if [[ ! -f "$prefix/.complete" ]]; then
  work="$(mktemp -d "$parent/.work.XXXXXX")"
  trap 'rm -rf "$work"' EXIT
  start=$SECONDS
  echo "Building libxml2 $version for Windows into $prefix (once, about a minute)" >&2
  src="$("$here/../debian-source" libxml2 "$version" "$work/source")"
  log="$work/build.log"
  if ! { cmake -S "$src" -B "$work/build" -G Ninja -DCMAKE_INSTALL_PREFIX="$work/stage" \
           "${options[@]}" && cmake --build "$work/build" && cmake --install "$work/build"; } \
         >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "Building libxml2 failed; nothing was kept" >&2
    exit 1
  fi
  touch "$work/stage/.complete"
  rm -rf "$prefix"
  mv "$work/stage" "$prefix"
  echo "Built libxml2 in $((SECONDS - start)) s" >&2
fi
echo "$prefix"
