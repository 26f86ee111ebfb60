#!/usr/bin/env bash
# The window on a big site: builds window_bench, writes a site of 50,000 small
# pages whose link check gives well over 500,000 result rows, times the
# command-line runner on it for reference, then opens the real window on it
# and prints the figures of start-up, ②, the search, ③, and of painting,
# scrolling and selecting in every list, with the process's memory. Not a
# test: it fails only when it cannot measure or a list does not show its rows.
#
#   bash bench/window/run_window_bench.sh [--xvfb | --both] [BUILD_DIR]
#
# Without an option the window paints offscreen (QT_QPA_PLATFORM=offscreen);
# --xvfb paints on a virtual X display (xvfb-run), --both does one after the
# other. BUILD_DIR defaults to build/; when it holds no build yet, a Release
# build of the window and the bench tools is configured there.
# Environment: PAGES (50000), PAGE_BYTES (1000), REPEAT (3) runs of each list
# interaction, SEARCH (the search text), SITE=FOLDER uses a site made before
# (by make_bench_site) instead of writing one, KEEP_SITE=1 keeps the written
# site, TMPDIR chooses where it goes.
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
platforms=(offscreen)
case "${1:-}" in
  --xvfb) platforms=(xvfb); shift ;;
  --both) platforms=(offscreen xvfb); shift ;;
  -*) sed -n '2,/^set -e/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2; exit 2 ;;
esac
build="${1:-$root/build}"
mkdir -p "$build"
build="$(cd "$build" && pwd)"  # the bench runs in the site's folder
pages_wanted="${PAGES:-50000}"
page_bytes="${PAGE_BYTES:-1000}"
repeat="${REPEAT:-3}"

if [[ " ${platforms[*]} " == *" xvfb "* ]] && ! command -v xvfb-run >/dev/null; then
  echo "run_window_bench.sh: xvfb-run is missing (Debian packages 'xvfb' and 'xauth')" >&2
  exit 2
fi

if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DHTMLLINKCHECK_BUILD_APP=ON -DHTMLLINKCHECK_BUILD_TESTS=OFF >/dev/null
fi
if grep -q '^HTMLLINKCHECK_BUILD_APP:BOOL=OFF' "$build/CMakeCache.txt"; then
  echo "run_window_bench.sh: $build is configured without the window (HTMLLINKCHECK_BUILD_APP=OFF);" \
    "give another build folder" >&2
  exit 2
fi
cmake --build "$build" --target window_bench make_bench_site measure_result_lists htmllinkcheck-cli >/dev/null
build_type="$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")"
case "$build_type" in
  Release | RelWithDebInfo | MinSizeRel) ;;
  *) echo "warning: $build is a '${build_type:-no type}' build; its timings say little" >&2 ;;
esac
bench="$build/bench/window/window_bench"

work="$(mktemp -d "${TMPDIR:-/tmp}/hlc-window-bench.XXXXXX")"
if [[ "${KEEP_SITE:-}" == 1 ]]; then
  echo "keeping $work"
else
  trap 'rm -rf "$work"' EXIT
fi
if [[ -n "${SITE:-}" ]]; then
  site="$(cd "$SITE" && pwd)"
  generated="(made before)"
else
  site="$work/site"
  generated="$("$build/bench/make_bench_site" "$site" --pages "$pages_wanted" --page-bytes "$page_bytes")"
fi

# Warm cache for every timing that follows.
find "$site" -maxdepth 1 -type f -iname '*.htm?' -print0 | xargs -0 cat >/dev/null
page_count="$(find "$site" -maxdepth 1 -type f -iname '*.htm?' | wc -l)"
site_bytes="$(find "$site" -maxdepth 1 -type f -iname '*.htm?' -print0 | xargs -0 stat -c %s | awk '{ s += $1 } END { print s }')"

now() { date +%s%N; }
start="$(now)"
cli_status=0
"$build/cli/htmllinkcheck-cli" --json "$site" >"$work/result.json" 2>"$work/cli.txt" || cli_status=$?
end="$(now)"
if ((cli_status > 1)); then
  echo "run_window_bench.sh: htmllinkcheck-cli failed with status $cli_status:" >&2
  cat "$work/cli.txt" >&2
  exit 2
fi
rows="$("$build/bench/measure_result_lists" "$work/result.json" |
  awk '$1 != "total" && $1 != "error" && $1 != "pages" && $1 != "missingPages" { printf "%s%s %s", (n++ ? ", " : ""), $1, $2; s += $2 } END { printf "; %d rows in all", s }')"

echo "htmllinkcheck window bench, $build_type build"
echo "site:    $generated"
echo "         $page_count pages, $site_bytes bytes, average $((site_bytes / (page_count > 0 ? page_count : 1))) bytes a page"
echo "runner:  htmllinkcheck-cli on the same site: $(awk -v ns=$((end - start)) 'BEGIN { printf "%.2f", ns / 1e9 }') s (reference for ②)"
echo "         $rows"

status=0
for platform in "${platforms[@]}"; do
  echo
  args=(--repeat "$repeat")
  [[ -n "${SEARCH:-}" ]] && args+=(--search "$SEARCH")
  if [[ "$platform" == offscreen ]]; then
    (cd "$site" && QT_QPA_PLATFORM=offscreen "$bench" "${args[@]}") || status=$?
  else
    (cd "$site" && env -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 1920x1080x24" "$bench" "${args[@]}") ||
      status=$?
  fi
done
exit "$status"
