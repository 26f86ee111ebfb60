#!/usr/bin/env bash
# Times htmllinkcheck-cli on generated sites of 5,000 and 50,000 pages next to
# plain reading of the same pages: one `cat` of them all, and the same pages
# read by as many `cat`s at once as the machine has threads. The three are
# run in turn, round after round, on a warm cache and, where the machine lets
# the cache be dropped (root, and a writable /proc/sys/vm/drop_caches), on a
# cold one too. Prints the medians, the runner's peak memory against its
# start-up and the size of its result lists, and judges them against the
# goals; it is not a test and fails only when it cannot measure.
#
#   bash bench/run_bench.sh [BUILD_DIR]
#
# BUILD_DIR defaults to build/; when it holds no build yet, a Release build of
# just the runner and the bench tools is configured there.
# Environment: SIZES ("5000 50000"), PAGE_BYTES (20000), RUNS (5 warm rounds;
# cold ones are 3 at most), JOBS (the runner's --jobs; the machine's threads),
# COLD=0 leaves out the cold rounds, KEEP_SITE=1 keeps the sites and the
# runner's output, TMPDIR chooses where they go (50,000 pages take 1 GB).
# Each size also sets --server-check against the link check alone: the wall
# time at the default number of threads, the CPU on one thread and the peak
# memory.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
sizes="${SIZES:-5000 50000}"
page_bytes="${PAGE_BYTES:-20000}"
runs="${RUNS:-5}"
threads="$(nproc)"
jobs="${JOBS:-$threads}"
# The runner's own default, unless JOBS says otherwise: the processors this
# process may run on.
default_jobs=()
[[ -n "${JOBS:-}" ]] && default_jobs=(--jobs "$JOBS")
default_threads="$threads"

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

cold=0
cold_note=""
if [[ "${COLD:-1}" == 0 ]]; then
  cold_note="cold cache: not measured (COLD=0)"
elif [[ $(id -u) -ne 0 ]]; then
  cold_note="cold cache: not measured: dropping the page cache needs root"
elif ! (sync && echo 3 >/proc/sys/vm/drop_caches) 2>/dev/null; then
  cold_note="cold cache: not measured: this machine does not let /proc/sys/vm/drop_caches be written"
else
  cold=1
fi
drop_caches() { sync; echo 3 >/proc/sys/vm/drop_caches; }

now() { date +%s%N; }
seconds() { awk -v ns="$1" 'BEGIN { printf "%.3f", ns / 1e9 }'; }
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
list_times() { local t out=""; for t in "$@"; do out+=" $(seconds "$t")"; done; echo "${out# }"; }
verdict() { if [[ "$1" == 1 ]]; then echo "met"; else echo "NOT met"; fi; }

# Runs the runner once under /usr/bin/time; sets run_ns, run_kb, run_cpu (user
# and system seconds) and run_status.
run_runner() {
  local folder="$1" out="$2" start end
  shift 2
  start="$(now)"
  run_status=0
  /usr/bin/time -v -o "$work/time.txt" "$cli" --json "$@" "$folder" >"$out" 2>"$work/stderr.txt" || run_status=$?
  end="$(now)"
  run_ns=$((end - start))
  run_kb="$(sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' "$work/time.txt")"
  run_cpu="$(awk -F': ' '/User time|System time/ { s += $2 } END { printf "%.2f", s }' "$work/time.txt")"
  if ((run_status > 1)); then
    echo "run_bench.sh: htmllinkcheck-cli failed with status $run_status:" >&2
    cat "$work/stderr.txt" >&2
    exit 2
  fi
}
# One cat of every page (xargs runs it again, one after the other, when the
# names do not fit on one command line); sets cat_ns.
read_once() {
  local start end
  start="$(now)"
  printf '%s\0' "${pages[@]}" | xargs -0 cat >/dev/null
  end="$(now)"
  cat_ns=$((end - start))
}
# As many cats at once as there are threads, each over its share of the
# pages; sets parallel_ns.
read_parallel() {
  local start end
  start="$(now)"
  printf '%s\0' "${pages[@]}" | xargs -0 -P "$threads" -n "$(((${#pages[@]} + threads - 1) / threads))" cat >/dev/null
  end="$(now)"
  parallel_ns=$((end - start))
}

# What any run of the runner costs: a folder with one small page.
mkdir -p "$work/tiny"
printf '<html><body><a href="index.html">top</a></body></html>\n' >"$work/tiny/index.html"
run_runner "$work/tiny" "$work/tiny.json" --jobs "$jobs"
tiny_kb="$run_kb"

echo "htmllinkcheck bench: $build_type build, $threads hardware threads, runner with --jobs $jobs"
echo "  plain read: one cat of all pages; parallel read: $threads cats at once, each over its share"
[[ -n "$cold_note" ]] && echo "  $cold_note"
echo "  start-up: the runner on a one-page folder peaks at $tiny_kb KB"

summary=()
per_page=()
for size in $sizes; do
  site="$work/site-$size"
  generated="$("$build/bench/make_bench_site" "$site" --pages "$size" --page-bytes "$page_bytes")"
  mapfile -t pages < <(find "$site" -maxdepth 1 -type f -iname '*.htm?' | LC_ALL=C sort)
  page_total="$(printf '%s\0' "${pages[@]}" | xargs -0 stat -c %s | awk '{ s += $1 } END { print s }')"
  # The fixed start-up of a parallel run: every thread at work on a page of
  # the site's size, and no links (so no lists to speak of).
  startup="$work/startup-$size"
  mkdir -p "$startup"
  for page in "${pages[@]:0:$((2 * threads))}"; do
    LC_ALL=C sed -e 's/\(src\|href\|background\|onmouseover\|name\)="/x="/g' "$page" >"$startup/${page##*/}"
  done
  run_runner "$startup" "$work/startup.json" --jobs "$jobs"
  base_kb="$run_kb"

  echo
  echo "== $size pages: $generated"
  # Warm: everything read once first, then the three in turn.
  read_once
  run_runner "$site" "$work/result.json" --jobs "$jobs"
  cat_times=() parallel_times=() cli_times=() one_times=()
  peak_kb=0
  for ((i = 0; i < runs; i++)); do
    read_once
    cat_times+=("$cat_ns")
    read_parallel
    parallel_times+=("$parallel_ns")
    run_runner "$site" "$work/result.json" --jobs "$jobs"
    cli_times+=("$run_ns")
    ((run_kb > peak_kb)) && peak_kb="$run_kb"
  done
  site_status="$run_status"
  run_runner "$site" "$work/result-1.json" --jobs 1
  one_ns="$run_ns"
  if ! cmp -s "$work/result.json" "$work/result-1.json"; then
    echo "run_bench.sh: the runner's lists with --jobs $jobs differ from those with --jobs 1" >&2
    exit 2
  fi

  cat_median="$(median "${cat_times[@]}")"
  parallel_median="$(median "${parallel_times[@]}")"
  cli_median="$(median "${cli_times[@]}")"
  ratio="$(awk -v a="$cli_median" -v b="$cat_median" 'BEGIN { printf "%.2f", a / b }')"
  echo "warm cache, $runs rounds (median, then every round):"
  echo "  cat:           $(seconds "$cat_median") s  ($(list_times "${cat_times[@]}"))"
  echo "  parallel read: $(seconds "$parallel_median") s  ($(list_times "${parallel_times[@]}"))"
  echo "  runner:        $(seconds "$cli_median") s  ($(list_times "${cli_times[@]}")), exit status $site_status"
  echo "  runner, one thread (--jobs 1, once): $(seconds "$one_ns") s; same lists as with --jobs $jobs"
  echo "  runner / cat:  ${ratio}x; goal at most 1x: $(verdict "$(awk -v r="$ratio" 'BEGIN { print (r <= 1) }')")"
  summary+=("$size pages warm: runner ${ratio}x one cat")
  per_page+=("$size $cli_median")

  # The second reading for the web server against the link check run by
  # itself, at the default number of threads (JOBS when set): the two take
  # turns, round after round, so that the machine's ups and downs weigh on
  # both alike. Then each once on one thread, for the CPU it takes.
  server_times=() alone_times=()
  server_peak_kb=0 alone_peak_kb=0
  for ((i = 0; i < runs; i++)); do
    run_runner "$site" "$work/result.json" "${default_jobs[@]}"
    alone_times+=("$run_ns")
    ((run_kb > alone_peak_kb)) && alone_peak_kb="$run_kb"
    run_runner "$site" "$work/server.json" "${default_jobs[@]}" --server-check
    server_times+=("$run_ns")
    ((run_kb > server_peak_kb)) && server_peak_kb="$run_kb"
  done
  run_runner "$site" "$work/result-1.json" --jobs 1
  alone_cpu="$run_cpu"
  run_runner "$site" "$work/server-1.json" --jobs 1 --server-check
  server_cpu="$run_cpu"
  if ! cmp -s "$work/server.json" "$work/server-1.json"; then
    echo "run_bench.sh: the --server-check output with ${default_jobs[*]:-default jobs} differs from --jobs 1" >&2
    exit 2
  fi
  server_median="$(median "${server_times[@]}")"
  alone_median="$(median "${alone_times[@]}")"
  wall_ratio="$(awk -v s="$server_median" -v c="$alone_median" 'BEGIN { printf "%.2f", s / c }')"
  cpu_ratio="$(awk -v s="$server_cpu" -v c="$alone_cpu" 'BEGIN { printf "%.2f", s / c }')"
  memory_ratio="$(awk -v s="$server_peak_kb" -v c="$alone_peak_kb" 'BEGIN { printf "%.2f", s / c }')"
  warnings="$(grep -c '"kind": ' "$work/server.json" || true)"
  echo "--server-check ($warnings warnings) against the link check alone, ${default_jobs[*]:-default jobs ($default_threads threads)}:"
  echo "  wall:          $(seconds "$server_median") s  ($(list_times "${server_times[@]}"))"
  echo "                 alone $(seconds "$alone_median") s  ($(list_times "${alone_times[@]}"))"
  echo "                 ${wall_ratio}x; target at most 2.5x: $(verdict "$(awk -v r="$wall_ratio" 'BEGIN { print (r <= 2.5) }')")"
  echo "  CPU, one thread (--jobs 1, once): $server_cpu s against $alone_cpu s alone: ${cpu_ratio}x"
  echo "  peak memory:   $server_peak_kb KB against $alone_peak_kb KB alone: ${memory_ratio}x;" \
       "target at most 2x: $(verdict "$(awk -v r="$memory_ratio" 'BEGIN { print (r <= 2) }')")"
  summary+=("$size pages: --server-check ${wall_ratio}x the wall time, ${cpu_ratio}x the CPU on one thread, ${memory_ratio}x the peak memory")

  if ((cold)); then
    cold_runs=$((runs < 3 ? runs : 3))
    cold_cat=() cold_parallel=() cold_cli=()
    for ((i = 0; i < cold_runs; i++)); do
      drop_caches
      read_once
      cold_cat+=("$cat_ns")
      drop_caches
      read_parallel
      cold_parallel+=("$parallel_ns")
      drop_caches
      run_runner "$site" "$work/result.json" --jobs "$jobs"
      cold_cli+=("$run_ns")
    done
    cat_median="$(median "${cold_cat[@]}")"
    cold_ratio="$(awk -v a="$(median "${cold_cli[@]}")" -v b="$cat_median" 'BEGIN { printf "%.2f", a / b }')"
    echo "cold cache, $cold_runs rounds, the cache dropped before each:"
    echo "  cat:           $(seconds "$cat_median") s  ($(list_times "${cold_cat[@]}"))"
    echo "  parallel read: $(seconds "$(median "${cold_parallel[@]}")") s  ($(list_times "${cold_parallel[@]}"))"
    echo "  runner:        $(seconds "$(median "${cold_cli[@]}")") s  ($(list_times "${cold_cli[@]}"))"
    echo "  runner / cat:  ${cold_ratio}x; goal at most 1x: $(verdict "$(awk -v r="$cold_ratio" 'BEGIN { print (r <= 1) }')")"
    summary+=("$size pages cold: runner ${cold_ratio}x one cat")
  fi

  measured="$("$build/bench/measure_result_lists" "$work/result.json")"
  read -r _ list_entries list_units list_bytes list_held < <(grep '^total ' <<<"$measured")
  run_error="$(sed -n 's/^error //p' <<<"$measured")"
  list_kb=$(((list_held + 1023) / 1024))
  budget_kb=$((base_kb + 2 * list_kb))
  echo "memory:"
  echo "  result lists:  $list_entries entries, $list_units UTF-16 code units: $list_kb KB as the runner holds"
  echo "                 them (string objects and their heap blocks; $(((list_bytes + 1023) / 1024)) KB at 32 bytes an entry and 2 a unit)"
  echo "  start-up:      $base_kb KB: the runner on $((2 * threads)) of these pages without their links"
  echo "  peak:          $peak_kb KB; goal at most start-up + 2 x lists = $base_kb + 2 x $list_kb = $budget_kb KB: $(verdict $((peak_kb <= budget_kb)))"
  echo "  ($(awk -v p="$page_total" 'BEGIN { printf "%.0f", p / 1048576 }') MB of pages read)"
  [[ "$run_error" == none ]] || echo "  warning: the link check ended early: $run_error"
  summary+=("$size pages: peak $peak_kb KB of $budget_kb KB allowed")
  [[ "${KEEP_SITE:-}" == 1 ]] || rm -rf "$site"
done

echo
echo "== summary"
for line in "${summary[@]}"; do echo "  $line"; done
if ((${#per_page[@]} >= 2)); then
  # Time per page at the largest size against the smallest: 1 is linear.
  read -r small small_ns <<<"${per_page[0]}"
  read -r large large_ns <<<"${per_page[${#per_page[@]} - 1]}"
  growth="$(awk -v a="$large_ns" -v n="$large" -v b="$small_ns" -v m="$small" 'BEGIN { printf "%.2f", (a / n) / (b / m) }')"
  echo "  time per page at $large pages / at $small pages: ${growth}; linear within 25 %: $(verdict "$(awk -v g="$growth" 'BEGIN { print (g <= 1.25) }')")"
fi
if ((threads < 4)); then
  echo "  note: fewer than 4 hardware threads here; the goal of at most one cat is set for 4 or more"
fi
