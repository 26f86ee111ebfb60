#!/usr/bin/env bash
# libxml2 for Windows: cross-built once with mingw-w64 from Debian's own
# source, at the version of the machine's libxml2-dev, as a static library
# with the HTML parser and without other libraries (no iconv, zlib or lzma:
# the server check hands it UTF-8 only). Prints the install prefix on stdout;
# progress goes to stderr.
#
# The result is kept in the cache (scripts/windows-deps/cache.sh), about a
# minute's build.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/cache.sh"

version="$(dpkg-query -W -f='${Version}' libxml2-dev 2>/dev/null || true)"
if [[ -z "$version" ]]; then
  echo "$0: libxml2-dev is not installed (scripts/install-deps)" >&2
  exit 1
fi

options=(
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_SHARED_LIBS=OFF
  "${windows_cross_options[@]}"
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
prefix="$(windows_deps_prefix libxml2 "$version" "${options[@]}")"

# build_libxml2 WORKDIR STAGEDIR (see cache.sh).
build_libxml2() {
  windows_deps_cmake_build libxml2 "$version" "$1" "$2" "${options[@]}"
}

windows_deps_build "$prefix" "libxml2 $version for Windows" build_libxml2
echo "$prefix"
