#!/usr/bin/env bash
# Hostile inputs for the runner: each case is generated in a temporary
# folder at a quarter of its size and at its full size, checked with
# `htmllinkcheck-cli --json` under /usr/bin/time -v, and printed as MB/s and
# peak memory. Time linear in the size shows as the same MB/s at both sizes;
# the memory should stay within a small multiple of the input's size.
# Besides the six cases of hostile pages there are two of anchor links, whose
# lookup in the page is the one search that is not a single pass: long ones
# (linear) and ones with a quote in them next to many equal names (each tried
# against every such name, so not linear: it shows as falling MB/s).
# Then a page larger than the memory the runner may take (ulimit -v) must end
# with a Japanese message on stderr and exit status 2, not a crash.
#
#   bash bench/pathological/run.sh [BUILD_DIR]      (default: build)
#   CASES="cr amp" bash bench/pathological/run.sh   (only some cases)
#
# Needs about 3 GB of free disk in TMPDIR and 8 GB of memory for the 1 GB case.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cli="$root/${1:-build}/cli/htmllinkcheck-cli"
[[ -x "$cli" ]] || { echo "no runner at $cli: build first (scripts/build)" >&2; exit 2; }
[[ -x /usr/bin/time ]] || { echo "needs /usr/bin/time (Debian package time)" >&2; exit 2; }
work="$(mktemp -d "${TMPDIR:-/tmp}/hlc-pathological-XXXXXX")"
trap 'rm -rf "$work"' EXIT

# repeat TEXT BYTES: TEXT over and over, BYTES bytes in all.
repeat() { yes "$1" | tr -d '\n' | head -c "$2" || true; }  # yes and tr end on SIGPIPE

# Each generator writes the case's files into the folder $1 for a size of
# $2 bytes (of its main file) and names the link that holds it.
gen_src() { repeat 'src="' "$2" >"$1/index.htm"; }
gen_href() { { printf '<a href="'; repeat 'no quote here ' "$(($2 - 9))"; } >"$1/index.htm"; }
gen_climb() {
  local n=$(($2 / 3))
  { printf '<img src="'; repeat '../' "$((n * 3))"; printf 'a.gif"><a href="'
    repeat '../' "$((n * 3))"; printf 'b.htm">\n'; } >"$1/index.htm"
}
gen_amp() {
  printf '<link rel="stylesheet" href="site.css">\n' >"$1/index.htm"
  repeat '&' "$2" >"$1/site.css"
}
gen_cr() { repeat $'\r' "$2" >"$1/index.htm"; }
gen_random() { head -c "$2" /dev/urandom >"$1/index.htm"; }
# Distinct anchor links of 300 characters and more, none of them there.
gen_anchors() {
  local pad
  pad=$(repeat n 300)
  seq 1 $(($2 / 332)) | awk -v pad="$pad" '{ printf "<a href=\"#%s%07d\">x</a>\n", pad, $1 }' \
    >"$1/index.htm"
}
# Anchors with a quote in them (from onmouseover) next to as many names
# equal to their part before the quote: each is tried against every name.
gen_quoted() {
  local k=$(($2 / 52))
  { seq 1 "$k" | awk '{ print "<a name=\"a\">" }'
    seq 1 "$k" | awk -v q="'" '{ printf "<a onmouseover=\"f(this,%s#a\"%07d%s)\">\n", q, $1, q }'
  } >"$1/index.htm"
}

# name generator full-size what-it-is
cases=(
  "src gen_src 200000000 200 MB page of src=\" repeated"
  "href gen_href 50000000 50 MB page with href=\" and no closing quote"
  "climb gen_climb 300000 a target of 100,000 ../ (in src and in href)"
  "amp gen_amp 1000000 a style sheet of a million &"
  "cr gen_cr 10000000 a page of 10 million lone CR"
  "random gen_random 1073741824 1 GB of random bytes"
  "anchors gen_anchors 10000000 10 MB of distinct anchor links of 300 characters"
  "quoted gen_quoted 1000000 1 MB: anchors with a quote, as many equal names"
)

# measure DIR SIZE: runs the runner on DIR; prints seconds and peak KB.
measure() {
  local stats="$work/time.txt" status=0
  /usr/bin/time -v -o "$stats" "$cli" --json "$1" >/dev/null 2>"$work/stderr.txt" || status=$?
  if ((status > 1)); then
    echo "  the runner failed (status $status):" >&2
    head -c 600 "$work/stderr.txt" >&2
    return 1
  fi
  local wall rss
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$stats")
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$stats")
  awk -v w="$wall" -v r="$rss" 'BEGIN {
    n = split(w, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; printf "%s %s\n", s, r }'
}

# The runner's own memory, on an empty folder: what a case adds is compared
# with its size.
mkdir -p "$work/empty"
read -r _ baseline_kb < <(measure "$work/empty")
echo "runner on an empty folder: peak $((baseline_kb / 1024)) MB (taken off before \"x size\")"
printf '%-7s %-52s %10s %9s %9s %10s %8s\n' case input "size MB" seconds "MB/s" "peak MB" "x size"
selected="${CASES:-src href climb amp cr random anchors quoted}"
for entry in "${cases[@]}"; do
  read -r name gen full what <<<"$entry"
  [[ " $selected " == *" $name "* ]] || continue
  for size in $((full / 4)) "$full"; do
    dir="$work/$name-$size"
    mkdir -p "$dir"
    "$gen" "$dir" "$size"
    bytes=$(du -cb "$dir" | tail -1 | cut -f1)
    read -r seconds kb < <(measure "$dir")
    awk -v n="$name" -v w="$what" -v b="$bytes" -v s="$seconds" -v k="$kb" -v k0="$baseline_kb" 'BEGIN {
      mb = b / 1e6; printf "%-7s %-52s %10.1f %9.2f %9.1f %10.1f %8.1f\n",
        n, w, mb, s, (s > 0 ? mb / s : 0), k / 1024, (k - k0) * 1024 / b }'
    rm -rf "$dir"
  done
done

# Pages larger than the memory the runner may take, each failing at another
# step: all must end with exit status 2 and the memory message, not a crash.
echo
limits=(
  "gen_random 805306368 524288 768 MB page, 512 MB limit: its bytes do not fit"
  "gen_random 314572800 655360 300 MB page, 640 MB limit: its bytes fit, their text does not"
  "gen_src 52428800 524288 50 MB of src=\", 512 MB limit: the lists of missing targets do not fit"
)
failed=0
for entry in "${limits[@]}"; do
  read -r gen size limit_kb what <<<"$entry"
  dir="$work/too-big"
  mkdir -p "$dir"
  "$gen" "$dir" "$size"
  status=0
  (ulimit -v "$limit_kb"; "$cli" --json "$dir" >/dev/null 2>"$work/stderr.txt") || status=$?
  echo "$what: exit status $status"
  echo "  stderr: $(head -c 400 "$work/stderr.txt")"
  if ((status != 2)) || ! grep -q 'メモリが足りない' "$work/stderr.txt"; then
    echo "  expected exit status 2 and the memory message" >&2
    failed=1
  fi
  rm -rf "$dir"
done
exit "$failed"
