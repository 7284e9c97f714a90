#!/usr/bin/env bash
# Bracketed paste in the real terminal: text pasted into the search prompt
# is taken as typed (line ends dropped) and found; a paste in the menu or on
# the chapter page is dropped whole, never read as keys.
set -uo pipefail
source "$PAGEHAVEN_SOURCE/tests/e2e/lib.sh"
source "$PAGEHAVEN_SOURCE/tests/e2e/two_chapter_helpers.sh"

book=$PH_WORK/book
two_chapter_book "$book" "Paste test"
sed -i '61s/.*/Here the Grey Heron stands in the reeds\r/' "$book/one.txt"

# Pastes TEXT as a terminal pastes it: between the paste marks, since the
# program asked for them.
paste_text() {
  ph_tmux set-buffer -b ph "$1" \; paste-buffer -p -d -b ph -t "$PH_TARGET"
}

ph_start -d "$book" -- "$PH_BIN"
ph_wait_text "QUIT" || ph_fail "the chapter menu did not appear"
# In the menu: a line end and Esc in a paste neither open a chapter nor end
# the program.
paste_text $'\r'
paste_text $'x\e'
sleep 0.5
ph_dead && ph_fail "a paste in the menu ended the program"
ph_has_text "QUIT" || ph_fail "a paste in the menu left it"
ph_keys Down
sleep 0.2
ph_keys Enter
ph_wait_text "This is the second chapter" || ph_fail "after the pastes, the menu did not take keys as it should"
second_to_first_chapter

# On the chapter page: q (back to the menu) and a line end, pasted, do nothing.
paste_text $'q\rP'
sleep 0.5
row1_is "Line 001" && ph_lacks_text "QUIT" && ph_lacks_text "paper copy" ||
  ph_fail "a paste on the chapter page was read as keys"

# Into the search prompt: the phrase is taken whole, its line end dropped.
ph_keys s
ph_wait_text "What are you looking for?" || ph_fail "the search prompt did not open"
paste_text $'grey heron\n'
ph_wait_text "grey heron" || ph_fail "the pasted phrase is not in the prompt"
sleep 0.3
ph_has_text "grey heron" || ph_fail "the pasted line end ended the prompt"
ph_keys Enter
ph_wait_text "Here the Grey Heron stands in the reeds" || ph_fail "the pasted phrase was not found"
ph_lacks_text "Nothing found." || ph_fail "the pasted phrase found nothing"

ph_pass
