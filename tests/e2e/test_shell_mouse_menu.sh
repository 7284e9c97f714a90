#!/usr/bin/env bash
# The mouse in the chapter menu: a move down takes the bar one entry down and
# a left click opens that chapter.
set -uo pipefail
source "$PAGEHAVEN_SOURCE/tests/e2e/lib.sh"
source "$PAGEHAVEN_SOURCE/tests/e2e/shell_helpers.sh"

# The bar's row in the pane with colour escapes: black on light grey.
bar_on() { ph_capture -e | grep -F "$1" | grep -qF $'\e[30m\e[47m'; }

ph_run_book "$PH_SOURCE/examples/sample-book"
ph_wait_text "QUIT" || ph_fail "menu not shown"
ph_wait_for bar_on "Welcome to PageHaven" || ph_fail "bar not on the first entry"

ph_mouse_move 40 12
sleep 0.3
ph_mouse_move 40 14
ph_wait_for bar_on "Finding your way: the keys" || ph_fail "the mouse did not move the bar down"
bar_on "Welcome to PageHaven" && ph_fail "two bars"

sleep 0.3
ph_mouse_press left 40 14
sleep 0.3
ph_mouse_release 40 14
ph_wait_text "FINDING YOUR WAY: THE KEYS" || ph_fail "the click did not open the chapter"
ph_keys Escape
ph_wait_for bar_on "Finding your way: the keys" || ph_fail "menu not back with the bar on the chapter"
sleep 0.3
ph_keys Escape
ph_wait_exit || ph_fail "still running"
[[ $PH_STATUS == 0 ]] || ph_fail "exit status $PH_STATUS, not 0"
ph_pass
