# tests/e2e/stuck_helpers.sh: the checks that no state of the reader is
# stuck. Source after lib.sh and shell_helpers.sh.
#
#   stuck_book DIR NAME:FILE ...        # a BOOK.CFG (silent) with those chapters
#   stuck_open_first_chapter TEXT       # Enter in the menu until TEXT shows
#   stuck_pid                           # the pid of the pagehaven in the pane
#   stuck_sigterm_ends NAME             # SIGTERM: ends within 1 s with "^C" and 255
#   stuck_pane_close_ends NAME          # the pane closed: no process after 3 s
#
# Timings go to standard output as "NAME: ... ms" lines for the record.

# A book whose BOOK.CFG turns the sound off (the cues take time).
stuck_book() { ph_silent_book "$1" "Never stuck" "${@:2}"; }

# The menu drops keys typed while it is busy: Enter is sent again until the
# chapter shows.
stuck_open_first_chapter() {
  local text=$1 try
  ph_wait_text "QUIT" || ph_fail "menu not shown"
  for try in 1 2 3 4 5; do
    ph_keys Enter
    PH_TIMEOUT=1 ph_wait_text "$text" && return 0
  done
  ph_fail "chapter not opened: no '$text'"
}

# The first process named NAME at or under PID.
stuck_descendant() {
  local pid=$1 name=$2 child
  [[ $(ps -o comm= -p "$pid" 2>/dev/null) == "$name" ]] && {
    echo "$pid"
    return 0
  }
  for child in $(ps -o pid= --ppid "$pid" 2>/dev/null); do
    stuck_descendant "$child" "$name" && return 0
  done
  return 1
}
stuck_pid() { stuck_descendant "$(ph_format '#{pane_pid}')" pagehaven; }

# Gone, or a zombie nobody has reaped yet.
stuck_gone() {
  local stat
  stat=$(ps -o stat= -p "$1" 2>/dev/null)
  [[ -z $stat || $stat == Z* ]]
}

# Milliseconds since the epoch.
stuck_now_ms() { echo $(($(date +%s%N) / 1000000)); }

# Sends SIGTERM to the running program and checks the Ctrl-Break end: gone
# within 1 s, exit status 255, "^C" at the start of a line, the terminal's
# flags as before (the run must have been started with -s "$PH_WORK/stty").
stuck_sigterm_ends() {
  local name=$1 pid start waited
  pid=$(stuck_pid) || ph_fail "$name: no pagehaven process to signal"
  start=$(stuck_now_ms)
  kill -TERM "$pid"
  until stuck_gone "$pid"; do
    (($(stuck_now_ms) - start < 5000)) || break
    sleep 0.01
  done
  waited=$(($(stuck_now_ms) - start))
  if ! stuck_gone "$pid"; then
    kill -KILL "$pid"  # nothing else ends it, and nothing may be left behind
    ph_fail "$name: still running 5 s after SIGTERM"
  fi
  echo "$name: ended $waited ms after SIGTERM"
  ((waited <= 1000)) || ph_fail "$name: SIGTERM took $waited ms"
  ph_wait_exit || ph_fail "$name: no exit status"
  [[ $PH_STATUS == 255 ]] || ph_fail "$name: exit status $PH_STATUS after SIGTERM, not 255"
  stuck_terminal_restored "$name"
  # A terminal without an alternate screen (vt100) has the page still on
  # it: "^C" then starts the bottom line.
  ph_capture_all | grep -q '^\^C' || ph_fail "$name: no ^C line"
}

stuck_terminal_restored() {
  ph_wait_for test -s "$PH_WORK/stty.after" || ph_fail "$1: terminal flags not read after the end"
  diff "$PH_WORK/stty.before" "$PH_WORK/stty.after" >&2 || ph_fail "$1: terminal flags changed"
}

# Closes the pane (its terminal hangs up) and checks that no process is left.
stuck_pane_close_ends() {
  local name=$1 pid start
  pid=$(stuck_pid) || pid=""
  start=$(stuck_now_ms)
  ph_tmux kill-pane -t "$PH_TARGET" 2>/dev/null
  [[ -n $pid ]] || return 0  # it had ended already
  until stuck_gone "$pid"; do
    if (($(stuck_now_ms) - start > 3000)); then
      kill -KILL "$pid" 2>/dev/null
      ph_fail "$name: process $pid still there 3 s after its pane closed"
    fi
    sleep 0.02
  done
  echo "$name: gone $(($(stuck_now_ms) - start)) ms after its pane closed"
}
