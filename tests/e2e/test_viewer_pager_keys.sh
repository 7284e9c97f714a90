# A pager's keys where the book's keys have none: Space and b page, / asks
# for a search in a chapter, q ends the program from the menu.
source "$(dirname "$0")/lib.sh"

book=$PH_WORK/book
ph_silent_book "$book" "Pager keys" "Numbers:NUMBERS.TXT"
for i in $(seq 1 200); do printf 'Line %d\r\n' "$i"; done >"$book/NUMBERS.TXT"

ph_start -d "$book" -- "$PH_BIN"
ph_wait_text "QUIT" || ph_fail "menu not shown"
ph_keys Enter
ph_wait_text "Press [F1] for Help" || ph_fail "chapter not opened"
[[ $(ph_row 1) == "Line 1" ]] || ph_fail "first page: $(ph_row 1)"
ph_keys Space
ph_wait_for eval '[[ $(ph_row 1) == "Line 24" ]]' || ph_fail "Space did not page down: $(ph_row 1)"
ph_keys Space
ph_wait_for eval '[[ $(ph_row 1) == "Line 47" ]]' || ph_fail "second Space: $(ph_row 1)"
ph_keys b
ph_wait_for eval '[[ $(ph_row 1) == "Line 24" ]]' || ph_fail "b did not page up: $(ph_row 1)"
ph_keys /
ph_wait_text "What are you looking for?" || ph_fail "/ did not ask for a search"
ph_text "line 150"
ph_keys Enter
ph_wait_text "to continue search" || ph_fail "the find of the / search not shown"
ph_keys x
ph_wait_text "Press [F1] for Help" || ph_fail "search did not end"
ph_keys Escape
ph_wait_text "QUIT" || ph_fail "not back at the menu"
ph_keys q
ph_wait_dead || ph_fail "q in the menu did not end the program"
[[ $(ph_exit_status) == 0 ]] || ph_fail "exit status $(ph_exit_status)"

ph_pass
