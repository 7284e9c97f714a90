#!/usr/bin/env bash
# Leaving with the mouse in a real xterm: a right click in the menu (Esc)
# or a left click on "QUIT" ends the program on the press, and the release
# comes while the closing cue plays. Nothing the terminal sent may reach the
# shell afterwards, whatever the click's length (0, 50, 100 and 250 ms);
# a click whose press and release come in one read (xdotool click) must not
# be lost. Each run checks the exit status, the terminal's flags and that
# nothing was left to read at the terminal.
# Runs under a private Xvfb; skipped (77) only when it cannot start.
set -uo pipefail
source "$PAGEHAVEN_SOURCE/tests/e2e/lib.sh"

for tool in Xvfb xterm xdotool; do
  command -v "$tool" >/dev/null || ph_fail "$tool is not installed (scripts/install-deps.sh installs it)"
done

XVFB_PID=""
XTERM_PID=""
stop_x() {
  [[ -n $XTERM_PID ]] && kill "$XTERM_PID" 2>/dev/null && wait "$XTERM_PID" 2>/dev/null
  [[ -n $XVFB_PID ]] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
  ph_cleanup
}
trap stop_x EXIT

start_x() {
  local n
  for n in $(seq $((100 + $$ % 400)) 600); do
    [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
    Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >"$PH_WORK/xvfb.log" 2>&1 &
    XVFB_PID=$!
    export DISPLAY=:$n
    local i
    for i in $(seq 50); do
      [[ -e /tmp/.X11-unix/X$n ]] && xdpyinfo_ok && return 0
      kill -0 "$XVFB_PID" 2>/dev/null || break
      sleep 0.1
    done
    kill "$XVFB_PID" 2>/dev/null
    wait "$XVFB_PID" 2>/dev/null
    XVFB_PID=""
  done
  return 1
}
xdpyinfo_ok() { xdotool getdisplaygeometry >/dev/null 2>&1; }

if ! start_x; then
  echo "SKIP: the X server cannot start: $(tail -n 3 "$PH_WORK/xvfb.log" 2>/dev/null)"
  exit 77
fi

# A book of no chapters: the menu holds "QUIT" alone, under the bar. The
# sound is on, so the closing cue takes its time as it does for a reader.
book=$PH_WORK/book
mkdir -p "$book"
{
  printf 'Leaving\r\n\r\n\r\n\r\n\r\n'
  for ((i = 0; i < 45; i++)); do printf '\r\n'; done
} >"$book/BOOK.CFG"

# Runs the program in a fresh xterm; its wrapper shell notes the terminal,
# the flags before and after, the exit status, and whatever input is still
# waiting at the terminal within half a second of the end.
run_in_xterm() {
  local run=$1
  mkdir -p "$run"
  xterm -geometry 80x25 -tn xterm-256color -title "stuck-$$-${run##*/}" -e sh -c \
    'cd "$1" || exit; tty > "$2/tty"; stty -a > "$2/before"; "$3"; s=$?; stty -a > "$2/after"
     stty -icanon min 0 time 5; dd bs=64 count=1 2>/dev/null > "$2/left"; echo $s > "$2/status"' \
    sh "$book" "$run" "$PH_BIN" &
  XTERM_PID=$!
  ph_wait_for test -s "$run/tty" || ph_fail "${run##*/}: xterm did not start"
  # The program has the terminal once its line discipline is raw; the menu is up
  # a moment later (after the opening cue).
  ph_wait_for eval 'stty -F "$(cat "$run/tty")" -a 2>/dev/null | grep -q -- "-icanon"' ||
    ph_fail "${run##*/}: the program did not take the terminal"
  sleep 1
  WINDOW=$(xdotool search --name "stuck-$$-${run##*/}" | head -n 1)
  [[ -n $WINDOW ]] || ph_fail "${run##*/}: no xterm window"
  xdotool mousemove --window "$WINDOW" 300 200
}

click() {
  local button=$1 hold_ms=$2
  if ((hold_ms == 0)); then
    xdotool click "$button"
  else
    xdotool mousedown "$button"
    sleep "$(printf '0.%03d' "$hold_ms")"
    xdotool mouseup "$button"
  fi
}

expect_clean_end() {
  local run=$1 name=${1##*/}
  ph_wait_for test -s "$run/status" || ph_fail "$name: the program did not end (the click was lost?)"
  [[ $(cat "$run/status") == 0 ]] || ph_fail "$name: exit status $(cat "$run/status")"
  diff "$run/before" "$run/after" >&2 || ph_fail "$name: terminal flags changed"
  [[ ! -s $run/left ]] || ph_fail "$name: left for the shell: $(od -c "$run/left" | head -n 3)"
  wait "$XTERM_PID" 2>/dev/null
  XTERM_PID=""
  echo "$name: ended, nothing left at the terminal"
}

# button (1 left on "QUIT", 3 right: Esc) | hold in ms
for button in 3 1; do
  for hold in 0 50 100 250; do
    run=$PH_WORK/button$button-$hold
    run_in_xterm "$run"
    click "$button" "$hold"
    expect_clean_end "$run"
  done
done
ph_pass
