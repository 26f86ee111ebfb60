#!/usr/bin/env bash
# Times htmllinkcheck-cli on a large generated site next to plain reading of the
# same pages (cat to /dev/null), both on a warm cache, and reports the runner's
# peak memory. It prints figures and judges them against the targets; it is not
# a test and fails only when it cannot measure.
#
#   bash bench/run_bench.sh [BUILD_DIR]
#
# BUILD_DIR defaults to build/; when it holds no build yet, a Release build of
# just the runner and the bench tools is configured there.
# Environment: PAGES (5000), PAGE_BYTES (20000), RUNS (5), KEEP_SITE=1 keeps the
# generated site and the runner's output, TMPDIR chooses where they go.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
pages_wanted="${PAGES:-5000}"
page_bytes="${PAGE_BYTES:-20000}"
runs="${RUNS:-5}"

if [[ ! -x /usr/bin/time ]]; then
  echo "run_bench.sh: /usr/bin/time is missing (Debian package 'time': apt-get install time)" >&2
  exit 2
fi

if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DHTMLLINKCHECK_BUILD_APP=OFF -DHTMLLINKCHECK_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target htmllinkcheck-cli make_bench_site measure_result_lists >/dev/null
build_type="$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")"
case "$build_type" in
  Release | RelWithDebInfo | MinSizeRel) ;;
  *) echo "warning: $build is a '${build_type:-no type}' build; its timings say little" >&2 ;;
esac
cli="$build/cli/htmllinkcheck-cli"

work="$(mktemp -d "${TMPDIR:-/tmp}/hlc-bench.XXXXXX")"
if [[ "${KEEP_SITE:-}" == 1 ]]; then
  echo "keeping $work"
else
  trap 'rm -rf "$work"' EXIT
fi
site="$work/site"
generated="$("$build/bench/make_bench_site" "$site" --pages "$pages_wanted" --page-bytes "$page_bytes")"

# The pages the runner reads: the folder's own *.htm? files.
mapfile -t pages < <(find "$site" -maxdepth 1 -type f -iname '*.htm?' | LC_ALL=C sort)
largest_page="$(printf '%s\0' "${pages[@]}" | xargs -0 stat -c %s | sort -n | tail -n 1)"
page_total="$(printf '%s\0' "${pages[@]}" | xargs -0 stat -c %s | awk '{ s += $1 } END { print s }')"

now() { date +%s%N; }
seconds() { awk -v ns="$1" 'BEGIN { printf "%.3f", ns / 1e9 }'; }
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

# Runs the runner once under /usr/bin/time; sets run_ns, run_kb and run_status.
# Further arguments go to the runner before the folder.
run_runner() {
  local folder="$1" out="$2" start end
  shift 2
  start="$(now)"
  run_status=0
  /usr/bin/time -v -o "$work/time.txt" "$cli" --json "$@" "$folder" >"$out" 2>"$work/stderr.txt" || run_status=$?
  end="$(now)"
  run_ns=$((end - start))
  run_kb="$(sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' "$work/time.txt")"
  if ((run_status > 1)); then
    echo "run_bench.sh: htmllinkcheck-cli failed with status $run_status:" >&2
    cat "$work/stderr.txt" >&2
    exit 2
  fi
}

# Warm the cache: every page once by cat, and one whole run.
cat "${pages[@]}" >/dev/null
run_runner "$site" "$work/result.json"

cat_times=()
cli_times=()
peak_kb=0
for ((i = 0; i < runs; i++)); do
  start="$(now)"
  cat "${pages[@]}" >/dev/null
  end="$(now)"
  cat_times+=($((end - start)))
  run_runner "$site" "$work/result.json"
  cli_times+=("$run_ns")
  if ((run_kb > peak_kb)); then peak_kb="$run_kb"; fi
done
site_status="$run_status"

# The second reading for the web server: what --server-check adds to a run,
# against what the link check run costs by itself.
server_times=()
server_peak_kb=0
for ((i = 0; i < runs; i++)); do
  run_runner "$site" "$work/server.json" --server-check
  server_times+=("$run_ns")
  if ((run_kb > server_peak_kb)); then server_peak_kb="$run_kb"; fi
done

# What any run of the runner costs: a folder with one small page.
mkdir -p "$work/tiny"
printf '<html><body><a href="index.html">top</a></body></html>\n' >"$work/tiny/index.html"
run_runner "$work/tiny" "$work/tiny.json"
base_kb="$run_kb"

measured="$("$build/bench/measure_result_lists" "$work/result.json")"
read -r _ list_entries list_units list_bytes < <(grep '^total ' <<<"$measured")
run_error="$(sed -n 's/^error //p' <<<"$measured")"
list_counts="$(grep -v '^total \|^error ' <<<"$measured" | awk '{ printf "%s%s %s", (NR > 1 ? ", " : ""), $1, $2 }')"

cat_median="$(median "${cat_times[@]}")"
cli_median="$(median "${cli_times[@]}")"
ratio="$(awk -v a="$cli_median" -v b="$cat_median" 'BEGIN { printf "%.1f", a / b }')"
growth_kb=$((peak_kb - base_kb))
budget_bytes=$((3 * largest_page + list_bytes))
budget_kb=$(((budget_bytes + 1023) / 1024))
verdict() { if [[ "$1" == 1 ]]; then echo "met"; else echo "NOT met"; fi; }

list_times() { local t out=""; for t in "$@"; do out+=" $(seconds "$t")"; done; echo "${out# }"; }

echo "htmllinkcheck bench: $runs runs each, warm cache, $build_type build"
echo "site:       $generated"
echo "            ${#pages[@]} pages, $page_total bytes; largest page $largest_page bytes"
echo "plain read: cat of the pages, median $(seconds "$cat_median") s  (runs: $(list_times "${cat_times[@]}"))"
echo "runner:     htmllinkcheck-cli --json, median $(seconds "$cli_median") s  (runs: $(list_times "${cli_times[@]}")), exit status $site_status"
echo "ratio:      ${ratio}x the plain read; target at most 3x: $(verdict "$(awk -v r="$ratio" 'BEGIN { print (r <= 3) }')")"
server_median="$(median "${server_times[@]}")"
server_ratio="$(awk -v s="$server_median" -v c="$cli_median" 'BEGIN { printf "%.2f", (s - c) / c }')"
echo "server:     --server-check, median $(seconds "$server_median") s  (runs: $(list_times "${server_times[@]}")), peak $server_peak_kb KB"
echo "            the second reading costs ${server_ratio}x the link check run; target at most 1x: $(verdict "$(awk -v r="$server_ratio" 'BEGIN { print (r <= 1) }')") ($(nproc) cores)"
echo "results:    $list_counts"
echo "            $list_entries entries, $list_units UTF-16 code units, about $((list_bytes / 1024)) KB held as strings"
[[ "$run_error" == none ]] || echo "warning:    the link check ended early: $run_error"
echo "memory:     peak $peak_kb KB; $base_kb KB on a one-page folder, so $growth_kb KB for this site"
echo "budget:     3 x largest page + result lists = $(((3 * largest_page + 1023) / 1024)) KB + $(((list_bytes + 1023) / 1024)) KB = $budget_kb KB"
echo "            growth within budget: $(verdict $((growth_kb <= budget_kb))); whole peak within budget: $(verdict $((peak_kb <= budget_kb)))"
