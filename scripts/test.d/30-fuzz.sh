#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (and ASan, UBSan) in
# build-fuzz and runs each for a bounded time from its seeds in fuzz/corpus.
# A crash, a sanitizer report, a broken property, a hang or a blown memory
# limit fails the stage; the input is kept in build-fuzz/findings.
# FUZZ_SECONDS sets the time per target (default 20).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$root/build-fuzz"
seconds="${FUZZ_SECONDS:-20}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++-14 -DHTMLLINKCHECK_FUZZ=ON -DHTMLLINKCHECK_SANITIZE=ON \
  -DHTMLLINKCHECK_BUILD_TESTS=OFF -DHTMLLINKCHECK_BUILD_APP=OFF >/dev/null
# The fuzz targets and what they link, not the rest of the tree (the runner,
# the benchmarks): nothing else runs here.
targets=(load_page_text link_scans link_resolution wildcard style_sheet_walk page_links)
cmake --build "$build" --target "${targets[@]/%/_fuzzer}"

export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:strict_string_checks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
[[ -x /usr/lib/llvm-14/bin/llvm-symbolizer ]] && export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer

# Longest inputs: enough for every rule to meet every other, short enough
# for the slow plain form (fuzz/reference_rules.h) that the targets compare with.
# A style_sheet_walk input is a few bytes per link between sheets.
declare -A max_len=([load_page_text]=4096 [link_scans]=2048 [link_resolution]=512 [wildcard]=160
                    [style_sheet_walk]=64 [page_links]=4096)
findings="$build/findings"
mkdir -p "$findings"
for target in "${targets[@]}"; do
  work="$build/fuzz-work/$target"
  rm -rf "$work" && mkdir -p "$work"
  log="$build/fuzz-work/$target.log"
  if ! "$build/fuzz/${target}_fuzzer" -max_total_time="$seconds" -max_len="${max_len[$target]}" \
      -timeout=10 -rss_limit_mb=2048 -dict="$root/fuzz/htmllinkcheck.dict" \
      -artifact_prefix="$findings/$target-" -print_final_stats=1 \
      "$work" "$root/fuzz/corpus/$target" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "30-fuzz: $target found a fault; the input is in $findings" >&2
    exit 1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  echo "$target: $runs inputs in ${seconds}s, no finding"
done
