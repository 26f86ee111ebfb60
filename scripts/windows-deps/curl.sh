#!/usr/bin/env bash
# libcurl for Windows: cross-built once with mingw-w64 from Debian's own
# source, at the version of the machine's libcurl4-openssl-dev, as a static
# library for HTTP and HTTPS only, with Schannel (the system's TLS and its
# certificate store) and the system's own IDN conversion, and without other
# libraries (no OpenSSL, zlib, nghttp2, libssh2 or libpsl). Prints the
# install prefix on stdout; progress goes to stderr.
#
# The result is kept in the cache (scripts/windows-deps/cache.sh), about a
# minute's build.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/cache.sh"

version="$(dpkg-query -W -f='${Version}' libcurl4-openssl-dev 2>/dev/null || true)"
if [[ -z "$version" ]]; then
  echo "$0: libcurl4-openssl-dev is not installed (scripts/install-deps)" >&2
  exit 1
fi

options=(
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_SHARED_LIBS=OFF
  "${windows_cross_options[@]}"
  -DBUILD_CURL_EXE=OFF
  -DBUILD_TESTING=OFF
  -DHTTP_ONLY=ON
  -DCURL_USE_SCHANNEL=ON
  -DCURL_USE_OPENSSL=OFF
  -DCURL_USE_LIBSSH2=OFF
  -DCURL_USE_LIBPSL=OFF
  -DCURL_ZLIB=OFF
  -DCURL_BROTLI=OFF
  -DCURL_ZSTD=OFF
  -DUSE_NGHTTP2=OFF
  -DUSE_LIBIDN2=OFF
  -DUSE_WIN32_IDN=ON
  -DCURL_DISABLE_LDAP=ON
  -DENABLE_MANUAL=OFF
  -DENABLE_THREADED_RESOLVER=ON
)
prefix="$(windows_deps_prefix curl "$version" "${options[@]}")"

# build_curl WORKDIR STAGEDIR (see cache.sh).
build_curl() {
  windows_deps_cmake_build curl "$version" "$1" "$2" "${options[@]}"
}

windows_deps_build "$prefix" "libcurl $version for Windows" build_curl
echo "$prefix"
