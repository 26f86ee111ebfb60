#!/usr/bin/env bash
# Checks that --server-check leaves the runner's lists byte for byte as they
# are on a generated bench site: the JSON without the flag is the JSON with
# it, less the serverWarnings key, and the exit status can only go up.
#
#   bash bench/server_check_lists.sh MAKE_BENCH_SITE HTMLLINKCHECK_CLI [PAGES]
set -euo pipefail
make_site="$1" cli="$2" pages="${3:-5000}"
work="$(mktemp -d "${TMPDIR:-/tmp}/hlc-server-lists.XXXXXX")"
trap 'rm -rf "$work"' EXIT
"$make_site" "$work/site" --pages "$pages" >/dev/null

status() { local s=0; "$@" >"$out" || s=$?; echo "$s"; }
out="$work/plain.json"
plain_status="$(status "$cli" --json "$work/site")"
out="$work/checked.json"
checked_status="$(status "$cli" --json --server-check "$work/site")"
if ((plain_status > 1 || checked_status > 1)); then
  echo "the runner failed: status $plain_status without --server-check, $checked_status with" >&2
  exit 1
fi
# Without the flag the object ends "\n}\n"; with it, ",\n" and the new key follow.
head -c -3 "$work/plain.json" >"$work/lists"
head -c "$(stat -c %s "$work/lists")" "$work/checked.json" >"$work/checked-lists"
if ! cmp -s "$work/lists" "$work/checked-lists" ||
    [[ "$(tail -c +$(($(stat -c %s "$work/lists") + 1)) "$work/checked.json" | head -c 23)" != \
       $',\n  "serverWarnings": [' ]]; then
  echo "--server-check changed the lists of the $pages-page bench site:" >&2
  diff <(head -c 2000 "$work/lists") <(head -c 2000 "$work/checked-lists") >&2 || true
  exit 1
fi
if ((checked_status < plain_status)); then
  echo "--server-check lowered the exit status ($plain_status to $checked_status)" >&2
  exit 1
fi
warnings="$(grep -c '"kind": ' "$work/checked.json" || true)"
echo "The $pages-page bench site keeps its lists with --server-check ($warnings warnings)."
