# tests/e2e/shell_helpers.sh: running PageHaven so that its exit status is
# known for certain. Source after lib.sh.
#
# tmux on a busy machine can miss the end of a pane's process (the pane then
# never reads as dead), so the program's exit status is also written to a
# file by a wrapper shell, and the end is waited for on that file.
#
#   ph_run_book DIR [-s STTY_PREFIX]     # starts $PH_BIN in DIR
#   ph_wait_exit || ph_fail "still running"; [[ $PH_STATUS == 0 ]] || ...

PH_STATUS_FILE=$PH_WORK/exit-status

ph_run_book() {
  local dir=$1
  shift
  rm -f "$PH_STATUS_FILE"
  ph_start -d "$dir" "$@" -- sh -c '"$1"; s=$?; echo $s > "$2.tmp"; mv "$2.tmp" "$2"; exit $s' \
    pagehaven "$PH_BIN" "$PH_STATUS_FILE"
}

# Waits for the program to end; PH_STATUS is then its exit status.
ph_wait_exit() {
  ph_wait_for test -s "$PH_STATUS_FILE" || return 1
  PH_STATUS=$(cat "$PH_STATUS_FILE")
}
