#!/usr/bin/env bash
# The mouse wheel through the real binary, with the wheel reports a terminal
# sends (buttons 4 and 5, a press per notch) in both encodings the program
# asks for: X10 under TERM=tmux-256color and SGR under TERM=xterm-256color.
# In the menu a notch moves the bar one entry; in a chapter it scrolls 3
# lines, a burst by all its notches (across a refill too), and it ends
# autoscroll; the help screen and the print question ignore it.
set -uo pipefail
source "$(dirname "$0")/lib.sh"

# A book of three chapters; the first has 1000 lines "Line N".
book=$PH_WORK/book
mkdir -p "$book"
{
  printf '%s\r\n' "Wheel Book" "" "" "no sound" ""
  printf '%s\r\n' "Long chapter" "Second chapter" "Third chapter"
  for _ in $(seq 42); do printf '\r\n'; done
  printf '%s\r\n' "LONG.TXT" "SECOND.TXT" "THIRD.TXT"
} >"$book/BOOK.CFG"
for n in $(seq 1000); do printf 'Line %d\r\n' "$n"; done >"$book/LONG.TXT"
printf 'This is the second chapter.\r\n' >"$book/SECOND.TXT"
printf 'This is the third chapter.\r\n' >"$book/THIRD.TXT"

# COUNT reports of one notch each at cell (40, 12), in one write: button 4
# (64) is up, button 5 (65) down.
wheel_button() { if [[ $1 == up ]]; then echo 64; else echo 65; fi; }
x10_notches() {  # up|down COUNT
  local report reports="" i
  report=$'\e[M'"$(ph_x10_byte "$(wheel_button "$1")")$(ph_x10_byte 40)$(ph_x10_byte 12)"
  for ((i = 0; i < $2; i++)); do reports+=$report; done
  ph_text "$reports"
}
sgr_notches() {
  local report reports="" i
  report=$'\e[<'"$(wheel_button "$1");40;12M"
  for ((i = 0; i < $2; i++)); do reports+=$report; done
  ph_text "$reports"
}

top_is() { [[ $(ph_row 1) == "Line $1" ]]; }
expect_top() { ph_wait_for top_is "$1" || ph_fail "$encoding, $2: row 1 is '$(ph_row 1)', not 'Line $1'"; }
stays_top() {
  sleep 0.4
  top_is "$1" || ph_fail "$encoding, $2: row 1 is '$(ph_row 1)', not 'Line $1'"
}
bar_on() { ph_capture -e | grep -F "$1" | grep -qF $'\e[30m\e[47m'; }

run_flow() {
  local term=$1 notches=$2
  encoding=$term
  ph_start -d "$book" -t "$term" -- "$PH_BIN"
  ph_wait_text "QUIT" || ph_fail "$encoding: no menu"
  ph_wait_for bar_on "Long chapter" || ph_fail "$encoding: bar not on the first entry"

  # The menu: one entry per notch.
  $notches down 1
  ph_wait_for bar_on "Second chapter" || ph_fail "$encoding: a notch down did not move the bar"
  $notches down 1
  ph_wait_for bar_on "Third chapter" || ph_fail "$encoding: a second notch did not move the bar"
  $notches up 2
  ph_wait_for bar_on "Long chapter" || ph_fail "$encoding: two notches up did not move the bar back"
  ph_keys Enter
  expect_top 1 "first page"

  # A chapter: 3 lines per notch, a burst by all of its notches.
  $notches down 1
  expect_top 4 "one notch down"
  $notches down 5
  expect_top 19 "a burst of five"
  $notches up 1
  expect_top 16 "one notch up"
  # Fourteen pages down the page ends at line 361; a burst of six notches
  # then passes slot 375, and the refill there drops typed-ahead keys but
  # not the notches still to come: 18 lines in all.
  for _ in $(seq 14); do ph_keys NPage; done
  expect_top $((16 + 14 * 23)) "fourteen pages down"
  $notches down 6
  local top=$((16 + 14 * 23 + 18))
  expect_top $top "a burst across the refill"
  ph_wait_text "Press [F1] for Help" || ph_fail "$encoding: the key hint is not back after the refill"

  # Autoscroll at speed 3 (a line every 1.2 s) moves one line at once; a
  # notch ends it and is used up.
  ph_keys 3
  expect_top $((top + 1)) "autoscroll's first line"
  $notches down 1
  stays_top $((top + 1)) "the notch that ended autoscroll"
  sleep 1.5
  top_is $((top + 1)) || ph_fail "$encoding: autoscroll did not end at the notch"
  $notches down 1
  expect_top $((top + 4)) "a notch after autoscroll"

  # The help screen and the print question: the wheel neither closes nor
  # answers them, and the page does not move behind them.
  ph_keys F1
  ph_wait_text "HELP SCREEN" || ph_fail "$encoding: no help screen"
  $notches down 2
  sleep 0.4
  ph_has_text "HELP SCREEN" || ph_fail "$encoding: the wheel closed the help screen"
  ph_keys x
  ph_wait_gone "HELP SCREEN" || ph_fail "$encoding: the help screen did not close on a key"
  expect_top $((top + 4)) "after the help screen"
  ph_keys p
  ph_wait_text "Do you want a paper copy?" || ph_fail "$encoding: no print question"
  $notches up 2
  sleep 0.4
  ph_has_text "Do you want a paper copy?" || ph_fail "$encoding: the wheel answered the print question"
  ph_keys n
  ph_wait_gone "Do you want a paper copy?" || ph_fail "$encoding: the print question did not close on N"
  stays_top $((top + 4)) "after the print question"

  ph_keys Escape
  ph_wait_text "QUIT" || ph_fail "$encoding: not back in the menu"
  ph_keys Escape
  ph_wait_dead || ph_fail "$encoding: the program did not end"
  [[ $(ph_exit_status) == 0 ]] || ph_fail "$encoding: exit status $(ph_exit_status)"
}

run_flow tmux-256color x10_notches
run_flow xterm-256color sgr_notches
ph_pass
