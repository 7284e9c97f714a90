#!/usr/bin/env bash
# Input that once did what it should not: Esc followed at once by a key that
# is no letter or digit is an Alt key, which does nothing (it never leaves
# a chapter or ends the program); a click made where the mouse does nothing
# does not answer the next box.
set -uo pipefail
source "$PAGEHAVEN_SOURCE/tests/e2e/lib.sh"

book=$PH_WORK/book
ph_silent_book "$book" "Alt and clicks" "First chapter:one.txt" "Second chapter:two.txt"
for ((i = 1; i <= 100; i++)); do printf 'Line %03d of the first chapter\r\n' "$i"; done >"$book/one.txt"
printf 'This is the second chapter\r\n' >"$book/two.txt"

row1_is() { [[ $(ph_row 1) == "$1"* ]]; }
open_first_chapter() {
  ph_start -d "$book" -- "$PH_BIN"
  ph_wait_text "QUIT" || ph_fail "the chapter menu did not appear"
  ph_keys Enter
  ph_wait_for row1_is "Line 001" || ph_fail "the first chapter did not open"
}

# Alt and punctuation, Space, Enter, Tab, Backspace, in one write each.
alt_keys=($'\e,' $'\e.' $'\e ' $'\e\r' $'\e\t' $'\e\x7f' $'\e/' $'\e]')

open_first_chapter
for key in "${alt_keys[@]}"; do
  ph_text "$key"
  sleep 0.2
  row1_is "Line 001" && ph_lacks_text "QUIT" || ph_fail "in a chapter, Esc $(printf %q "${key:1}") did something"
done
ph_keys Down
ph_wait_for row1_is "Line 002" || ph_fail "after the Alt keys, Down did not move the page"

ph_start -d "$book" -- "$PH_BIN"
ph_wait_text "QUIT" || ph_fail "the chapter menu did not appear"
for key in "${alt_keys[@]}"; do
  ph_text "$key"
  sleep 0.2
  ph_dead && ph_fail "in the menu, Esc $(printf %q "${key:1}") ended the program"
done
ph_keys Enter
ph_wait_for row1_is "Line 001" || ph_fail "after the Alt keys in the menu, Enter did not open the first chapter"

# A click on the chapter page, its release 0.1 s later, then P: the print
# question stays until it is answered.
for button in 0 2; do
  open_first_chapter
  ph_x10 "$button" 10 5
  sleep 0.1
  ph_mouse_release 10 5
  sleep 1
  ph_keys p
  ph_wait_text "Do you want a paper copy?" || ph_fail "button $button: the print question did not appear"
  sleep 0.5
  ph_has_text "Do you want a paper copy?" || ph_fail "button $button: a click made before it answered the print question"
  ph_keys n
  ph_wait_gone "Do you want a paper copy?" || ph_fail "button $button: N did not answer the print question"
  ph_wait_for row1_is "Line 001" || ph_fail "button $button: the chapter was not shown again"
done

ph_pass
