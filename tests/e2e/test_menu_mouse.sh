#!/usr/bin/env bash
# Column menus driven by the mouse on a real terminal: movements of more than
# one cell move the bar, the left button ends the menu as Enter and the right
# button as Esc, and a button still held must be released before the menu
# takes anything else.
set -uo pipefail
source "$(dirname "$0")/lib.sh"

PROBE=$(ph_program probe_menu)
[[ -x $PROBE ]] || ph_fail "no probe program at $PROBE"

# The bar is black on light grey; the entries beside it are white on green.
bars() { ph_capture -e | grep -o $'\e\\[30m\e\\[47m Entry [0-9]*' | sed 's/.* Entry //'; }
bar_on() { [[ $(bars) == "$1" ]]; }
expect_bar() { ph_wait_for bar_on "$1" || ph_fail "$2: bar not (only) on entry $1 but on '$(bars)'"; }
result_is() { [[ $(ph_row 1) == "$1"* ]]; }
expect_result() { ph_wait_for result_is "$1" || ph_fail "$2: row 1 is not '$1'"; }
# The probe prints its last result on the normal screen as it ends.
printed() { ph_capture_all | grep -qx "Ended with $1"; }
# tmux drops a press that follows the previous one too closely.
press_pause() { sleep 0.35; }

# Two columns of three entries at column 10, row 5.
ph_start -d "$PH_WORK" -- "$PROBE" 2 6 1
ph_wait_text "Entry 6" || ph_fail "the menu is not shown"
expect_bar 1 "start"

ph_mouse_move 40 12  # the first report only sets the reference cell
ph_mouse_move 40 13
sleep 0.3
bar_on 1 || ph_fail "a movement of one cell moved the bar"
ph_mouse_move 40 14
expect_bar 2 "two cells down"
ph_mouse_move 43 14
expect_bar 5 "three cells right"
ph_mouse_move 41 12
expect_bar 4 "up and left"

ph_mouse_press left 41 12
expect_result "LastKey=13 MenuChoice=4" "left click"

# The button is still held and the next menu waits for its release; but a
# terminal can lose a release, so a key typed meanwhile ends that wait as if
# the button were up, and is taken. The release that comes late changes
# nothing.
ph_keys x
ph_wait_text "Entry 6" || ph_fail "the menu is not shown again"
expect_bar 4 "second menu"
ph_keys Down
expect_bar 5 "a key while the menu waits for the release"
ph_mouse_release 41 12
sleep 0.3
bar_on 5 || ph_fail "the late release moved the bar"

press_pause
ph_mouse_press right 41 12
expect_result "LastKey=27 MenuChoice=5" "right click"
ph_mouse_release 41 12
ph_keys q
ph_wait_for printed "LastKey=27 MenuChoice=5" || ph_fail "the probe did not end with its result"

# One column: sideways movements do not move the bar.
ph_start -d "$PH_WORK" -- "$PROBE" 1 4 2
ph_wait_text "Entry 4" || ph_fail "the one-column menu is not shown"
expect_bar 2 "one-column start"
ph_mouse_move 40 12
ph_mouse_move 44 12
sleep 0.3
ph_mouse_move 40 12
sleep 0.3
bar_on 2 || ph_fail "a sideways movement moved the one-column bar"
ph_mouse_move 40 14
expect_bar 3 "one-column down"
ph_keys Enter
expect_result "LastKey=13 MenuChoice=3" "one-column Enter"
ph_keys q
ph_wait_for printed "LastKey=13 MenuChoice=3" || ph_fail "the one-column probe did not end with its result"
# tmux may not see that the pane's process has gone until it next writes to
# the pane; the probe has stopped reading, so a blank is harmless.
nudged_dead() { ph_dead || { ph_text ' '; sleep 0.2; ph_dead; }; }
ph_wait_for nudged_dead || ph_fail "the probe did not end"
[[ $(ph_exit_status) == 0 ]] || ph_fail "exit status $(ph_exit_status)"

ph_pass
