# A terminal of 80 x 24: every screen shows all of its text, the chapter page
# is 23 lines above the status line and Page Down moves 23.
source "$(dirname "$0")/lib.sh"

sample=$PH_SOURCE/examples/sample-book
ph_start -y 24 -d "$sample" -- "$PH_BIN"
ph_wait_text "QUIT" || ph_fail "menu not shown at 80 x 24"
menu=$(ph_capture)
for text in "PageHaven" "A short guide to the reader" "Choose a chapter" "Welcome to PageHaven" \
  "Appendix: the numbers from 1 to 5000" "QUIT"; do
  grep -qF "$text" <<<"$menu" || ph_fail "menu lacks \"$text\""
done

ph_keys Enter
ph_wait_text "Press [F1] for Help" || ph_fail "no status line in the chapter"
[[ $(ph_row 24) == *"Press [F1] for Help & Options. [Esc] to Quit."* ]] || ph_fail "status line not on row 24"
[[ $(ph_row 2) == *"WELCOME TO PAGEHAVEN"* ]] || ph_fail "chapter's first lines not shown"
first_page=$(ph_capture | sed -n 1,23p)
ph_keys NPage
ph_wait_for eval '[[ $(ph_capture | sed -n 1,23p) != "$first_page" ]]' || ph_fail "Page Down did nothing"
# Page Down moves 23 lines: the old page's last line is gone, the next one is on top.
next_line=$(
  cd "$sample" && awk 'NR == 24' INTRO.TXT | tr -d '\r'
)
[[ $(ph_row 1) == "$next_line"* ]] || ph_fail "Page Down did not move 23 lines: row 1 is '$(ph_row 1)', expected '$next_line'"

ph_keys F1
ph_wait_text "Press any key to continue" || ph_fail "help screen's last line not shown"
ph_has_text "HELP SCREEN" || ph_fail "help screen's title not shown"
ph_keys Space
ph_wait_text "Press [F1] for Help" || ph_fail "help did not close"
ph_keys p
ph_wait_text "press [Y]. Press [N] to abort." || ph_fail "print question not shown whole"
ph_has_text "You have selected the Print option" || ph_fail "print question's first line not shown"
ph_keys n
ph_wait_gone "You have selected the Print option" || ph_fail "print question did not close"
ph_keys Escape
ph_wait_text "QUIT" || ph_fail "not back at the menu"
ph_keys Escape
ph_wait_dead || ph_fail "did not end"

# The fullest menu: 45 chapters and QUIT in three columns under three title lines.
book=$PH_WORK/full
mkdir -p "$book"
{
  printf 'First title line\r\nSecond title line\r\nThird title line\r\nno sound\r\n\r\n'
  for i in $(seq 1 45); do printf 'Entry %02d\r\n' "$i"; done
  for i in $(seq 1 45); do printf 'E%02d.TXT\r\n' "$i"; done
} >"$book/BOOK.CFG"
for i in $(seq 1 45); do printf 'Text of entry %02d\r\n' "$i" >"$book/E$(printf %02d "$i").TXT"; done
ph_start -y 24 -d "$book" -- "$PH_BIN"
ph_wait_text "QUIT" || ph_fail "46-entry menu not shown"
screen=$(ph_capture)
for text in "First title line" "Second title line" "Third title line" "Entry 01" "Entry 16" "Entry 17" \
  "Entry 32" "Entry 33" "Entry 45" "QUIT"; do
  grep -qF "$text" <<<"$screen" || ph_fail "46-entry menu lacks \"$text\""
done
ph_keys Enter
ph_wait_text "Text of entry 01" || ph_fail "Enter did not open the first entry"

ph_pass
