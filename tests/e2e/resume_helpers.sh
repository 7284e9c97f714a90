# tests/e2e/resume_helpers.sh: PageHaven run with HOME and XDG_STATE_HOME
# in the test's own directory, its standard error kept and its end known
# from a wrapper's status file. Source after lib.sh.
#
#   rp_run DIR [ARG]...        # starts $PH_BIN ARG... in DIR; PAGEHAVEN and
#                              # PAGEHAVEN_NO_HISTORY are passed on as set
#   rp_wait_top TEXT           # row 1 reads TEXT
#   rp_wait_menu ENTRY         # the menu, its bar on ENTRY
#   kill -TERM "$(rp_pid)"
#   rp_wait_end STATUS; rp_expect_quiet WHAT

RP_HOME=$PH_WORK/home
RP_STATE=$PH_WORK/state
RP_ERR=$PH_WORK/stderr
RP_STATUS=$PH_WORK/status
RP_WRAPPER=$PH_WORK/wrapper.pid
mkdir -p "$RP_HOME"
# Words put before the program (another user, a mount namespace).
RP_PREFIX=()

# The command line that runs the program in the test's environment; for
# ph_start and for a second window.
rp_command() {
  local err=$1 status=$2 wrapper=$3
  shift 3
  printf '%s\0' env HOME="$RP_HOME" XDG_STATE_HOME="$RP_STATE" PAGEHAVEN="${PAGEHAVEN-}" \
    PAGEHAVEN_NO_HISTORY="${PAGEHAVEN_NO_HISTORY-}" \
    sh -c 'echo $$ >"$1"; err=$2; status=$3; shift 3; "$@" 2>"$err"; s=$?; echo $s >"$status.tmp"; mv "$status.tmp" "$status"; exit $s' \
    wrapper "$wrapper" "$err" "$status" "${RP_PREFIX[@]}" "$PH_BIN" "$@"
}

rp_run() {
  local dir=$1
  shift
  rm -f "$RP_STATUS" "$RP_WRAPPER"
  local cmd=()
  mapfile -d '' cmd < <(rp_command "$RP_ERR" "$RP_STATUS" "$RP_WRAPPER" "$@")
  ph_start -d "$dir" -- "${cmd[@]}"
}

rp_pid() {
  ph_wait_for test -s "$RP_WRAPPER" || return 1
  pgrep -P "$(cat "$RP_WRAPPER")"
}

rp_row_is() { [[ $(ph_row "$1") == "$2" ]]; }
rp_wait_for_row() { ph_wait_for rp_row_is "$1" "$2" || ph_fail "row $1 is '$(ph_row "$1")', not '$2'"; }
rp_wait_top() { rp_wait_for_row 1 "$1"; }

rp_bar_on() { ph_capture -e | grep -F "$1" | grep -qF $'\e[30m\e[47m'; }
rp_wait_menu() {
  ph_wait_text "QUIT" || ph_fail "no menu"
  ph_wait_for rp_bar_on "$1" || ph_fail "the bar is not on $1"
}

rp_wait_end() {
  ph_wait_for test -s "$RP_STATUS" || ph_fail "the program did not end"
  [[ $(cat "$RP_STATUS") == "$1" ]] || ph_fail "exit status $(cat "$RP_STATUS"), not $1; stderr: $(cat "$RP_ERR")"
}

rp_expect_quiet() { [[ ! -s $RP_ERR ]] || ph_fail "$1: stderr says: $(cat "$RP_ERR")"; }

# Page Down N times from a page whose top line is PREFIX START: one key at a
# time, as a refill drops keys typed ahead.
rp_page_down() {
  local times=$1 prefix=$2 top=$3 i
  for ((i = 0; i < times; i++)); do
    ph_keys NPage
    top=$((top + 23))
    rp_wait_top "$prefix$top"
  done
}
# Entry N of the menu, chosen with the bar from entry 1 (named ENTRY...).
rp_choose() {
  local entry
  rp_wait_menu "$1"
  for entry in "${@:2}"; do
    ph_keys Down
    rp_wait_menu "$entry"
  done
  ph_keys Enter
}
# Esc out of a chapter, then out of the menu whose bar is on ENTRY.
rp_leave() {
  ph_keys Escape
  rp_wait_menu "$1"
  ph_keys Escape
}

# The runs still saving their places once their server is gone are waited
# for before the test's directory goes.
rp_cleanup() {
  ph_stop
  local file pid _
  for file in "$PH_WORK"/wrapper*.pid; do
    [[ -s $file ]] || continue
    pid=$(cat "$file")
    for _ in $(seq 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
  done
  rm -rf "$PH_WORK"
}
trap rp_cleanup EXIT

# The program without a terminal, in the test's environment.
rp_plain() { env HOME="$RP_HOME" XDG_STATE_HOME="$RP_STATE" "$PH_BIN" "$@" </dev/null; }
