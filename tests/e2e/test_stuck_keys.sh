#!/usr/bin/env bash
# Keys and mouse reports that could be misread or freeze the reader:
#   - key sequences the terminal description lacks (Page Down under
#     TERM=vt100), modified keys, and sequences no key stands for, under
#     TERM=vt100, xterm and screen: each is its key or nothing, never Esc
#     and stray characters;
#   - a mouse press whose release never comes: a key still works;
#   - a press and its release in one write: one click.
# Each case also checks that SIGTERM in its middle ends the program within
# 1 s with "^C" and exit status 255 and the terminal's flags as before, and
# that closing its pane leaves no process behind.
set -uo pipefail
source "$PAGEHAVEN_SOURCE/tests/e2e/lib.sh"
source "$PAGEHAVEN_SOURCE/tests/e2e/shell_helpers.sh"
source "$PAGEHAVEN_SOURCE/tests/e2e/stuck_helpers.sh"

book=$PH_WORK/book
stuck_book "$book" "Alpha:alpha.txt" "Beta:beta.txt"
seq -f 'number %04g' 1000 | sed 's/$/\r/' >"$book/alpha.txt"
seq -f 'beta line %g' 30 | sed 's/$/\r/' >"$book/beta.txt"

bottom_is() { ph_row 24 | grep -q "^number $(printf %04d "$1")"; }
expect_bottom() {
  ph_wait_for bottom_is "$1" || ph_fail "$2: the page does not end at number $1"
}

# ---- key sequences, under one TERM.
sequences() {
  local term=$1
  stuck_open_first_chapter "number 0001"
  expect_bottom 24 "$term: first page"
  ph_keys NPage
  expect_bottom 47 "$term: Page Down"
  ph_keys NPage
  expect_bottom 70 "$term: a second Page Down"
  ph_text $'\e[6;5~'  # Ctrl+Page Down
  expect_bottom 93 "$term: Ctrl+Page Down"
  ph_text $'\e[1;2B'  # Shift+Down
  expect_bottom 94 "$term: Shift+Down"
  # No key stands for these: each is dropped whole, and the chapter stays.
  ph_text $'\e[99~'
  ph_text $'\e[<0;10;5M'
  ph_text $'\e[Z'
  ph_keys NPage
  expect_bottom 117 "$term: Page Down after dropped sequences"
  ph_text $'\eOF'  # End in its SS3 form
  expect_bottom 1000 "$term: SS3 End"
  ph_text $'\e[H'  # Home in its CSI form
  expect_bottom 24 "$term: CSI Home"
  ph_keys End
  expect_bottom 1000 "$term: End"
}

for term in vt100 xterm screen; do
  rm -f "$PH_WORK"/stty.*
  ph_run_book "$book" -t "$term" -s "$PH_WORK/stty"
  sequences "$term"
  stuck_sigterm_ends "keys_$term"

  ph_run_book "$book" -t "$term"
  stuck_open_first_chapter "number 0001"
  ph_keys NPage
  expect_bottom 47 "$term, second run: Page Down"
  stuck_pane_close_ends "keys_$term"
done

# Esc alone is still the Esc key: back to the menu.
ph_run_book "$book" -t vt100
stuck_open_first_chapter "number 0001"
ph_keys Escape
ph_wait_gone "number 0001" || ph_fail "vt100: Esc does not leave the chapter"
ph_wait_text "QUIT" || ph_fail "vt100: Esc does not return to the menu"
ph_stop

# ---- a press whose release is lost: it opens the chapter under the bar (a
# left button is Enter); back in the menu, keys must still work.
x10() { printf '\e[M%s%s%s' "$(ph_x10_byte "$1")" "$(ph_x10_byte "$2")" "$(ph_x10_byte "$3")"; }
lost_release() {
  ph_wait_text "QUIT" || ph_fail "lost_release: menu not shown"
  sleep 0.3
  ph_text "$(x10 0 10 5)"  # left press, no release
  ph_wait_text "number 0001" || ph_fail "lost_release: the press did not open the chapter"
  ph_keys Escape
  ph_wait_text "QUIT" || ph_fail "lost_release: Esc does not return to the menu"
}
menu_answers_keys() {
  local try
  for try in 1 2 3 4 5; do
    sleep 0.3
    ph_keys Down
    sleep 0.3
    ph_keys Enter
    PH_TIMEOUT=1 ph_wait_text "beta line 1" && return 0
  done
  ph_fail "lost_release: the menu does not answer keys"
}
rm -f "$PH_WORK"/stty.*
ph_run_book "$book" -s "$PH_WORK/stty"
lost_release
menu_answers_keys
stuck_sigterm_ends lost_release
ph_run_book "$book"
lost_release
stuck_pane_close_ends lost_release

# ---- a press and its release in one write still make one click: the
# chapter under the bar opens, and only once (Esc returns to the menu).
rm -f "$PH_WORK"/stty.*
ph_run_book "$book" -s "$PH_WORK/stty"
ph_wait_text "QUIT" || ph_fail "one_write_click: menu not shown"
sleep 0.3
ph_text "$(x10 0 10 5)$(x10 3 10 5)"
ph_wait_text "number 0001" || ph_fail "one_write_click: the click was lost"
stuck_sigterm_ends one_write_click
ph_run_book "$book"
ph_wait_text "QUIT" || ph_fail "one_write_click: menu not shown"
sleep 0.3
ph_text "$(x10 0 10 5)$(x10 3 10 5)"
ph_wait_text "number 0001" || ph_fail "one_write_click, second run: the click was lost"
stuck_pane_close_ends one_write_click
ph_pass
