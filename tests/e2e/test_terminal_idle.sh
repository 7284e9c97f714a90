#!/usr/bin/env bash
# An idle PageHaven sleeps until input comes: waiting in the chapter menu
# (where the mouse is watched too) or in a chapter, the process is not woken
# at all while nothing is typed.
set -uo pipefail
source "$PAGEHAVEN_SOURCE/tests/e2e/lib.sh"
source "$PAGEHAVEN_SOURCE/tests/e2e/shell_helpers.sh"

ph_run_book "$PH_SOURCE/examples/sample-book"
ph_wait_text "QUIT" || ph_fail "menu not shown"
pid=$(pgrep -n -x pagehaven -t "$(ph_format "#{pane_tty}" | sed "s|^/dev/||")")
[[ -n $pid ]] || ph_fail "no pagehaven process in the pane"

wakeups() { sed -n 's/^voluntary_ctxt_switches:[[:space:]]*//p' "/proc/$pid/status"; }

# Wake-ups of the process over two quiet seconds, once the screen is still.
idle_wakeups() {
  sleep 0.5
  local before after
  before=$(wakeups)
  sleep 2
  after=$(wakeups)
  echo $((after - before))
}

menu=$(idle_wakeups)
[[ $menu -le 2 ]] || ph_fail "woken $menu times in 2 s idle in the menu"

ph_keys Enter
ph_wait_text "Press [F1]" || ph_fail "chapter not opened"
chapter=$(idle_wakeups)
[[ $chapter -le 2 ]] || ph_fail "woken $chapter times in 2 s idle in a chapter"

ph_keys Escape
ph_wait_text "QUIT" || ph_fail "menu not shown again"
sleep 0.3  # keys typed before the menu waits are dropped
ph_keys Escape
ph_wait_exit || ph_fail "still running after Esc in the menu"
[[ $PH_STATUS == 0 ]] || ph_fail "exit status $PH_STATUS"
ph_pass
