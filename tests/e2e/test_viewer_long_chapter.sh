#!/usr/bin/env bash
# The sample book's long chapter through the real binary: paging down across
# a window refill, End, Home, the help page and back, autoscroll, and Esc to
# the chapter menu with the bar on the chapter. The number n stands on file
# line n + 10.
set -uo pipefail
source "$PAGEHAVEN_SOURCE/tests/e2e/lib.sh"

row_has() { ph_row "$1" | grep -qF -- "$2"; }
wait_row() { ph_wait_for row_has "$1" "$2"; }

ph_start -d "$PH_SOURCE/examples/sample-book" -- "$PH_BIN"
ph_wait_text "QUIT" || ph_fail "menu not shown"
# The menu drops keys typed while it is busy, so each move waits for the bar
# (black on light grey). The long chapter is the ninth entry.
bar_on() { ph_capture -e | grep -F "$1" | grep -qF $'\e[30m\e[47m'; }
ph_wait_for bar_on "Welcome to PageHaven" || ph_fail "bar not on the first entry"
for entry in "Finding your way" "Searching a chapter" "Colours and sound" "Autoscroll" \
  "Printing a chapter" "Making your own book" "The BOOK.CFG format" "Appendix: the numbers"; do
  ph_keys Down
  ph_wait_for bar_on "$entry" || ph_fail "bar not on $entry"
done
ph_keys Enter
ph_wait_text "APPENDIX: THE NUMBERS FROM 1 TO 5000" || ph_fail "chapter not shown"
wait_row 24 "fourteen" || ph_fail "first page does not end at number 14"
wait_row 25 "Press [F1] for Help & Options." || ph_fail "key hint not shown"

# A refill drops keys typed while it reads, so each page waits for the last.
# After k pages the bottom row shows the number 14 + 23k; the 16th page passes
# slot 375 and the window slides on.
bottom_is() { ph_row 24 | grep -qE "^ +$1  [0-9A-F]{4} "; }
for k in $(seq 17); do
  ph_keys NPage
  ph_wait_for bottom_is $((14 + 23 * k)) || ph_fail "Page Down $k: wrong page"
done
row_has 24 "four hundred five" || ph_fail "Page Down across the refill: wrong page"
row_has 1 "382  017E" || ph_fail "Page Down across the refill: wrong top line"
wait_row 25 "Press [F1] for Help & Options." || ph_fail "key hint not back after the refill"

ph_keys End
wait_row 24 "5000  1388" || ph_fail "End does not show the last line"
row_has 1 "4977  1371" || ph_fail "End does not show the last 24 lines"
wait_row 25 "Press [F1] for Help & Options." || ph_fail "key hint not back after End"

ph_keys Home
wait_row 24 "fourteen" || ph_fail "Home does not show the first page"
row_has 2 "APPENDIX: THE NUMBERS FROM 1 TO 5000" || ph_fail "Home: wrong top of page"

ph_keys F1
ph_wait_text "HELP SCREEN" || ph_fail "help page not shown"
row_has 2 "║ PAGEHAVEN" || ph_fail "help banner missing"
row_has 23 "Press any key to continue" || ph_fail "help closing line missing"
ph_keys Escape  # closes the help page, does not leave the chapter
ph_wait_gone "HELP SCREEN" || ph_fail "help page not closed"
wait_row 24 "fourteen" || ph_fail "page not back after help"

# Autoscroll at speed 9 moves the page on; Space stops it where it is.
ph_keys 9
ph_wait_for ph_lacks_text "fourteen" || ph_fail "autoscroll does not move"
ph_keys Space
sleep 0.3
stopped=$(ph_row 24)
sleep 0.5
[[ $(ph_row 24) == "$stopped" ]] || ph_fail "autoscroll goes on after Space"

ph_keys Escape
ph_wait_text "QUIT" || ph_fail "Esc does not return to the menu"
ph_has_text "Appendix: the numbers from 1 to 5000" || ph_fail "menu incomplete after the chapter"
ph_wait_for bar_on "Appendix: the numbers" || ph_fail "menu not back on the chapter's entry"
ph_pass
