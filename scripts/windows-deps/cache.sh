# Shared by the scripts that cross-build a Debian source package for Windows:
# where the result lives and how it gets there. Source this file.
#
# A build goes into ${XDG_CACHE_HOME:-~/.cache}/htmllinkcheck/NAME-VERSION-KEY-mingw,
# where KEY is a hash of everything that shapes the result (the options, the
# compiler), so a clean checkout never rebuilds it and a change always does.
# The folder is filled in a scratch folder beside it and renamed into place
# once complete: an interrupted build leaves nothing that looks finished.

mingw=x86_64-w64-mingw32

# What every cross-build takes: Windows on x86-64 with mingw-w64's "posix"
# compilers (full C++ thread support), libraries and headers from mingw-w64's
# own root only. A C library leaves the C++ compiler unused.
windows_cross_options=(
  -DCMAKE_SYSTEM_NAME=Windows
  -DCMAKE_SYSTEM_PROCESSOR=x86_64
  -DCMAKE_C_COMPILER=$mingw-gcc-posix
  -DCMAKE_CXX_COMPILER=$mingw-g++-posix
  -DCMAKE_RC_COMPILER=$mingw-windres
  -DCMAKE_FIND_ROOT_PATH=/usr/$mingw
  -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER
  -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY
  -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY
  -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY
)

# Prints the cache folder for NAME at VERSION built with the given key texts.
windows_deps_prefix() {
  local name="$1" version="$2"
  shift 2
  local compiler key
  compiler="$(x86_64-w64-mingw32-g++-posix -dumpfullversion 2>/dev/null || echo none)"
  key="$(printf '%s\n' "$compiler" "$@" | sha256sum | cut -c1-12)"
  printf '%s/htmllinkcheck/%s-%s-%s-mingw\n' "${XDG_CACHE_HOME:-$HOME/.cache}" \
    "$name" "${version//[:~]/_}" "$key"
}

# Runs BUILD_FUNCTION WORKDIR STAGEDIR unless PREFIX is complete, then moves
# STAGEDIR to PREFIX. The function installs into STAGEDIR (the prefix must be
# relocatable) and may leave anything in WORKDIR, which is removed. Says what
# it does on stderr; a second run at the same time waits for the first.
windows_deps_build() {
  local prefix="$1" what="$2" build_function="$3"
  if [[ -f "$prefix/.complete" ]]; then
    echo "Using $what from $prefix" >&2
    return 0
  fi
  local parent
  parent="$(dirname "$prefix")"
  mkdir -p "$parent"
  exec {lock}>"$prefix.lock"
  flock "$lock"
  if [[ -f "$prefix/.complete" ]]; then
    echo "Using $what from $prefix" >&2
    exec {lock}>&-
    return 0
  fi
  local work stage start status=0
  work="$(mktemp -d "$parent/.work.XXXXXX")"
  stage="$work/stage"
  mkdir -p "$stage"
  start=$SECONDS
  echo "Building $what into $prefix (once; later runs reuse it)" >&2
  # Not as `(...) || status=$?`: bash ignores errexit in everything that runs
  # on the left of ||, even where it is set again, so a failed step of the
  # function would be passed over and the result kept as complete. (For the
  # same reason the scripts call windows_deps_build as a command of its own,
  # not in an if or beside || or &&.)
  set +e
  (set -e; "$build_function" "$work" "$stage")
  status=$?
  set -e
  if ((status == 0)); then
    touch "$stage/.complete"
    rm -rf "$prefix"
    mv "$stage" "$prefix"
    echo "Built $what in $(((SECONDS - start) / 60)) min $(((SECONDS - start) % 60)) s" >&2
  else
    echo "Building $what failed (status $status); nothing was kept" >&2
  fi
  rm -rf "$work"
  exec {lock}>&-
  return "$status"
}

# Builds Debian's source package SOURCE at VERSION with CMake and OPTIONS into
# STAGEDIR, for windows_deps_build: the source and the build stay in WORKDIR,
# and on a failure the end of the build's log goes to stderr.
windows_deps_cmake_build() {
  local source_package="$1" version="$2" work="$3" stage="$4" src log
  shift 4
  src="$("$(dirname "${BASH_SOURCE[0]}")/../debian-source" "$source_package" "$version" "$work/source")"
  log="$work/build.log"
  if ! { cmake -S "$src" -B "$work/build" -G Ninja -DCMAKE_INSTALL_PREFIX="$stage" "$@" &&
           cmake --build "$work/build" && cmake --install "$work/build"; } >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    return 1
  fi
}
