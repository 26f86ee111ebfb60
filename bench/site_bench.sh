#!/usr/bin/env bash
# Times the check of a whole site on generated trees of folders (pages in
# two levels of section folders, pictures in folders without pages, links
# across folders, up with "../" and from the top with "/"), next to plain
# reading of the same pages with as many `cat`s at once as the machine has
# threads. The three are run in turn, round after round, on a warm cache.
# Prints the medians, the ratios against the goals (the site check at most
# 2x the reading, with the server check's warnings at most 2.5x the site
# check) and the peak memory per page at each size; it is not a test and
# fails only when it cannot measure.
#
#   bash bench/site_bench.sh [BUILD_DIR]
#
# BUILD_DIR defaults to build/; when it holds no build yet, a Release build of
# the runner and the bench tools is configured there. The site check runs as
# `htmllinkcheck-cli --site TOP --json` when the runner has --site, else as
# site_check_bench (the same CheckSite, without the JSON).
# Environment: SIZES ("5000:50 50000:500", pages:folders), PAGE_BYTES
# (6000), RUNS (3), KEEP_SITE=1 keeps the trees, TMPDIR chooses where they go
# (50,000 pages take 400 MB).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
sizes="${SIZES:-5000:50 50000:500}"
page_bytes="${PAGE_BYTES:-6000}"
runs="${RUNS:-3}"
threads="$(nproc)"

if [[ ! -x /usr/bin/time ]]; then
  echo "site_bench.sh: /usr/bin/time is missing (Debian package 'time': apt-get install time)" >&2
  exit 2
fi
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DHTMLLINKCHECK_BUILD_APP=OFF -DHTMLLINKCHECK_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target htmllinkcheck-cli make_site_tree site_check_bench >/dev/null
build="$(cd "$build" && pwd)"
cli="$build/cli/htmllinkcheck-cli"
if "$cli" --help 2>&1 | grep -q -- '--site'; then
  site_cmd=("$cli" --json --site)
  how="htmllinkcheck-cli --json --site"
else
  site_cmd=("$build/bench/site_check_bench")
  how="site_check_bench (the runner has no --site)"
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/hlc-site-bench.XXXXXX")"
if [[ "${KEEP_SITE:-}" == 1 ]]; then
  echo "keeping $work"
else
  trap 'rm -rf "$work"' EXIT
fi

now() { date +%s%N; }
seconds() { awk -v ns="$1" 'BEGIN { printf "%.3f", ns / 1e9 }'; }
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0) ? a / b : 0 }'; }
verdict() { awk -v r="$1" -v goal="$2" 'BEGIN { print (r <= goal) ? "met" : "NOT met" }'; }

# Runs "$@" once under /usr/bin/time; sets run_ns, run_kb (peak memory) and
# run_cpu (user and system seconds).
timed() {
  local start end
  start="$(now)"
  /usr/bin/time -f '%M %U %S' -o "$work/time.txt" "$@" >/dev/null 2>"$work/stderr.txt" || {
    local status=$?
    # The runner exits 1 when something is missing: that is a result.
    if [[ "$status" -ne 1 ]]; then
      echo "site_bench.sh: '$*' failed ($status):" >&2
      cat "$work/stderr.txt" >&2
      exit 2
    fi
  }
  end="$(now)"
  run_ns=$((end - start))
  read -r run_kb user sys < <(tail -n 1 "$work/time.txt")
  run_cpu="$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')"
}

read_pages() {
  (cd "$1" && find . -name '*.htm*' -print0 | xargs -0 -P "$threads" -n 200 cat >/dev/null)
}

echo "site check: $how; $threads threads; pages of about $page_bytes bytes; $runs warm rounds"
declare -A per_page_kb
for size in $sizes; do
  pages="${size%%:*}"
  folders="${size##*:}"
  tree="$work/site-$pages"
  "$build/bench/make_site_tree" "$tree" "$pages" "$folders" "$page_bytes"
  read_pages "$tree"  # warms the cache
  cat_times=() site_times=() server_times=() site_kb=0 server_kb=0
  cat_cpu=() site_cpu=() server_cpu=()
  for ((r = 0; r < runs; ++r)); do
    timed bash -c "threads=$threads; $(declare -f read_pages); read_pages '$tree'"
    cat_times+=("$run_ns")
    cat_cpu+=("$run_cpu")
    timed "${site_cmd[@]}" "$tree"
    site_times+=("$run_ns")
    site_cpu+=("$run_cpu")
    ((run_kb > site_kb)) && site_kb="$run_kb"
    timed "${site_cmd[@]}" "$tree" --server-check
    server_times+=("$run_ns")
    server_cpu+=("$run_cpu")
    ((run_kb > server_kb)) && server_kb="$run_kb"
  done
  cat_median="$(median "${cat_times[@]}")"
  site_median="$(median "${site_times[@]}")"
  server_median="$(median "${server_times[@]}")"
  site_ratio="$(ratio "$site_median" "$cat_median")"
  server_ratio="$(ratio "$server_median" "$site_median")"
  per_page_kb[$pages]="$(awk -v kb="$server_kb" -v n="$pages" 'BEGIN { printf "%.2f", kb / n }')"
  echo "$pages pages in $folders folders:"
  echo "  reading with $threads cats: $(seconds "$cat_median") s"
  echo "  site check:                 $(seconds "$site_median") s, ${site_ratio}x the reading (goal 2x: $(verdict "$site_ratio" 2)), peak $((site_kb / 1024)) MB"
  echo "  with the server check:      $(seconds "$server_median") s, ${server_ratio}x the site check (goal 2.5x: $(verdict "$server_ratio" 2.5)), peak $((server_kb / 1024)) MB"
  per_page() { awk -v c="$(median "$@")" -v n="$pages" 'BEGIN { printf "%.0f", c * 1e6 / n }'; }
  echo "  CPU per page:               reading $(per_page "${cat_cpu[@]}") us, site check $(per_page "${site_cpu[@]}") us, with the server check $(per_page "${server_cpu[@]}") us"
  echo "  peak memory per page:       ${per_page_kb[$pages]} KB (with the server check)"
  [[ "${KEEP_SITE:-}" == 1 ]] || rm -rf "$tree"
done
keys=(${!per_page_kb[@]})
if ((${#keys[@]} >= 2)); then
  IFS=$'\n' sorted=($(printf '%s\n' "${keys[@]}" | sort -n)); unset IFS
  small="${sorted[0]}" large="${sorted[-1]}"
  echo "memory per page from $small to $large pages: ${per_page_kb[$small]} KB -> ${per_page_kb[$large]} KB ($(ratio "${per_page_kb[$large]}" "${per_page_kb[$small]}")x)"
fi
if [[ -r /proc/loadavg ]]; then
  echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg) (other work on the machine slows every figure)"
fi
