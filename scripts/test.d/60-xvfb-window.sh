#!/usr/bin/env bash
# The window tests on X (xcb) under a window manager (openbox), where the
# frame, the placement and maximizing are the window manager's and not the
# offscreen platform's: the screen tests on one virtual screen at a time, at
# the sizes people have (1366 x 768, 1280 x 720, 1920 x 1080) at 100 % and
# 150 %, and the other window tests once on the desktop-sized screen.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
app="$root/build/app"
for program in window_screen_tests window_tests; do
  if [[ ! -x "$app/$program" ]]; then
    echo "60-xvfb-window: $app/$program is missing (built without the window?)" >&2
    exit 1
  fi
done

# run_on_x SIZE SCALE PROGRAM: PROGRAM on a fresh X screen with openbox.
run_on_x() {
  echo "--- $(basename "$3") on a $1 X screen at scale $2"
  QT_SCALE_FACTOR="$2" xvfb-run -a -s "-screen 0 $1x24" bash -c '
    set -euo pipefail
    ready="$(mktemp -u)"
    openbox --sm-disable --startup "touch $ready" >/dev/null 2>&1 &
    wm=$!
    trap "kill $wm 2>/dev/null || true; rm -f \"$ready\"" EXIT
    for _ in $(seq 100); do [[ -e "$ready" ]] && break; sleep 0.1; done
    [[ -e "$ready" ]] || { echo "openbox did not start" >&2; exit 1; }
    QT_QPA_PLATFORM=xcb "$0" -silent
  ' "$3"
}

for size in 1366x768 1280x720 1920x1080; do
  for scale in 1 1.5; do
    run_on_x "$size" "$scale" "$app/window_screen_tests"
  done
done
run_on_x 1920x1080 1 "$app/window_tests"
