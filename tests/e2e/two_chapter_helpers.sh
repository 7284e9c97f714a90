# tests/e2e/two_chapter_helpers.sh: a small book for the input tests, whose
# first chapter shows on row 1 which line is at the top. Source after lib.sh.
#
#   two_chapter_book "$dir" "Title"   # one.txt: "Line 001 ..." to "Line 100 ..."; two.txt: one line
#   open_first_chapter "$dir" [PROGRAM...]
#   ph_wait_for row1_is "Line 002" || ph_fail ...
#   second_to_first_chapter            # from the second chapter, through the menu

two_chapter_book() {
  ph_silent_book "$1" "$2" "First chapter:one.txt" "Second chapter:two.txt"
  local i
  for ((i = 1; i <= 100; i++)); do printf 'Line %03d of the first chapter\r\n' "$i"; done >"$1/one.txt"
  printf 'This is the second chapter\r\n' >"$1/two.txt"
}

row1_is() { [[ $(ph_row 1) == "$1"* ]]; }

# Starts the program (or the command given) in the book and opens the first chapter.
open_first_chapter() {
  local dir=$1
  shift
  ph_start -d "$dir" -- "${@:-$PH_BIN}"
  ph_wait_text "QUIT" || ph_fail "the chapter menu did not appear"
  ph_keys Enter
  ph_wait_for row1_is "Line 001" || ph_fail "the first chapter did not open"
}

# From the second chapter: back to the menu and into the first chapter.
second_to_first_chapter() {
  ph_keys Escape
  ph_wait_text "QUIT" || ph_fail "Esc did not go back to the menu"
  ph_keys Up
  sleep 0.2
  ph_keys Enter
  ph_wait_for row1_is "Line 001" || ph_fail "the first chapter did not open"
}
