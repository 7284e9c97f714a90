#!/usr/bin/env bash
# Makes the README's pictures from a real run: the sample book in tmux at
# 80 x 25, each screen captured with its colours, turned into HTML and
# rendered by headless Chromium.
#   scripts/screenshots.sh BUILD OUTDIR      (make screenshots)
set -euo pipefail
build=$(cd "$1" && pwd)
out=$2
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" tmux python3 chromium fonts-dejavu-core

work=$(mktemp -d)
socket="ph-screenshots-$$"
cleanup() {
  tmux -L "$socket" kill-server >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$out"

pane() { tmux -L "$socket" "$@"; }
wait_for() {
  for _ in $(seq 100); do
    pane capture-pane -p -t t | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  echo "screenshots: \"$1\" did not appear" >&2
  return 1
}
# The pane with its colours and trailing blanks, as a PNG of 80 x 25 cells.
shoot() {
  local name=$1 title=$2
  sleep 0.3  # let the last cue and redraw finish
  pane capture-pane -p -e -N -t t >"$work/$name.ansi"
  python3 "$root/scripts/ansi-to-html.py" "$title" <"$work/$name.ansi" >"$work/$name.html"
  local sandbox=()
  [[ $(id -u) != 0 ]] || sandbox=(--no-sandbox)  # Chromium refuses to run as root with its sandbox
  (cd "$work" && chromium --headless "${sandbox[@]}" --disable-gpu --hide-scrollbars --window-size=787,491 \
    --screenshot="$work/$name.png" "file://$work/$name.html" >"$work/chromium.log" 2>&1) ||
    { cat "$work/chromium.log" >&2; return 1; }
  mv "$work/$name.png" "$out/$name.png"
  echo "wrote $out/$name.png"
}

pane -f /dev/null new-session -d -s t -x 80 -y 25 -c "$root/examples/sample-book" \
  "env -u LINES -u COLUMNS TERM=tmux-256color LC_ALL=C.UTF-8 $(printf %q "$build/pagehaven")"
wait_for "QUIT"
pane send-keys -t t Down
shoot menu "PageHaven: the chapter menu"
pane send-keys -t t Enter
wait_for "[F1] for Help"
shoot chapter "PageHaven: a chapter"
pane send-keys -t t Escape
wait_for "QUIT"
pane send-keys -t t Escape
