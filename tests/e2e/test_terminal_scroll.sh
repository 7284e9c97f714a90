#!/usr/bin/env bash
# The page on the real terminal stays exact while it scrolls: after each
# movement key every row shows the chapter line it should, and the status
# line stays where it is. (The terminal is sent only the rows brought in,
# with the rest moved by line scrolls.)
set -uo pipefail
source "$PAGEHAVEN_SOURCE/tests/e2e/lib.sh"

KEY_HINT="     Use arrows & Page keys. Press [F1] for Help & Options. [Esc] to Quit."

book=$PH_WORK/book
ph_silent_book "$book" "Scrolling test" "The only chapter:chapter.txt"
for ((i = 1; i <= 200; i++)); do printf 'Line %03d of the chapter %*s|\r\n' "$i" $((i % 50)) ''; done >"$book/chapter.txt"

# The screen with line `bottom` on row 24.
expected_screen() {
  local bottom=$1 row
  for ((row = 1; row <= 24; row++)); do
    local i=$((bottom - 24 + row))
    printf 'Line %03d of the chapter %*s|\n' "$i" $((i % 50)) ''
  done
  printf '%s\n' "$KEY_HINT"
}

screen_is() { [[ $(ph_capture | sed 's/ *$//') == "$(expected_screen "$1" | sed 's/ *$//')" ]]; }

ph_start -d "$book" -- "$PH_BIN"
ph_wait_text "QUIT" || ph_fail "the chapter menu did not appear"
ph_keys Enter
ph_wait_for screen_is 24 || ph_fail "first page: $(ph_capture)"

bottom=24
step() {  # KEY CHANGE
  ph_keys "$1"
  bottom=$((bottom + $2))
  ph_wait_for screen_is "$bottom" || ph_fail "after $1 (line $bottom at the bottom): $(ph_capture)"
}
step Down 1
step Down 1
step Down 1
step Up -1
step NPage 23
step Down 1
step Up -1
step Up -1
step PPage -23
step Up -1
step Down 1
ph_keys Escape
ph_wait_text "QUIT" || ph_fail "the viewer did not return to the menu"
ph_pass
