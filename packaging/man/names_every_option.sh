#!/usr/bin/env bash
# Checks that a manual page names every option that the program's --help
# lists:  names_every_option.sh PROGRAM PAGE.1.in
set -euo pipefail
program="$1" page="$2"
# The man source writes "-" as "\-".
names="$(sed 's/\\-/-/g' "$page")"
missing=()
while read -r option; do
  grep -qE -e "(^|[^a-z-])$option([^a-z-]|\$)" <<<"$names" || missing+=("$option")
done < <("$program" --help | grep -o -e '--[a-z][a-z-]*' | sort -u)
if ((${#missing[@]})); then
  echo "$(basename "$page") does not name: ${missing[*]}" >&2
  exit 1
fi
echo "$(basename "$page") names every option of $(basename "$program") --help."
