#!/usr/bin/env bash
# Input that once did what it should not: Esc followed at once by a key that
# is no letter or digit is an Alt key, which does nothing (it never leaves
# a chapter or ends the program); a click made where the mouse does nothing
# does not answer the next box.
set -uo pipefail
source "$PAGEHAVEN_SOURCE/tests/e2e/lib.sh"
source "$PAGEHAVEN_SOURCE/tests/e2e/two_chapter_helpers.sh"

book=$PH_WORK/book
two_chapter_book "$book" "Alt and clicks"

# Alt and punctuation, Space, Enter, Tab, Backspace, in one write each.
alt_keys=($'\e,' $'\e.' $'\e ' $'\e\r' $'\e\t' $'\e\x7f' $'\e/' $'\e]')

open_first_chapter "$book"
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
  open_first_chapter "$book"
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
