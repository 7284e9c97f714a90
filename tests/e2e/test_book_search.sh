#!/usr/bin/env bash
# S in the chapter menu searches the whole book: finds in chapters 1 and 3
# of a three-chapter book are listed with their chapter names and line
# numbers; Enter on the second opens chapter 3 with the find line reversed;
# Esc goes back to the list and Esc again to the menu; the same from a zip
# archive, an EPUB and several text files. A search through a huge chapter is stopped by Esc with the finds
# so far, and Ctrl-Break (SIGINT) ends the program as anywhere else, the
# terminal given back.
set -uo pipefail
source "$PAGEHAVEN_SOURCE/tests/e2e/lib.sh"
source "$PAGEHAVEN_SOURCE/tests/e2e/shell_helpers.sh"

modes='#{mouse_any_flag}#{keypad_flag}#{alternate_on} #{cursor_flag}'

# A book of three chapters in DIR; the second chapter's file is given.
write_book() {
  local dir=$1
  mkdir -p "$dir"
  {
    printf 'Three chapters\r\n\r\n\r\nno sound\r\n\r\n'
    printf 'Chapter One\r\nChapter Two\r\nChapter Three\r\n'
    for _ in $(seq 42); do printf '\r\n'; done
    printf 'ONE.TXT\r\nTWO.TXT\r\nTHREE.TXT\r\n'
  } > "$dir/BOOK.CFG"
  printf 'First line\r\nthe Lantern is lit\r\n' > "$dir/ONE.TXT"
  {
    for i in $(seq 1 30); do printf 'line %d of three\r\n' "$i"; done
    printf 'a lantern in the dark\r\n'
    for i in $(seq 32 40); do printf 'line %d of three\r\n' "$i"; done
  } > "$dir/THREE.TXT"
}

# S, then the text key by key (keys typed before a read are dropped), Enter.
search_for() {
  ph_keys s
  ph_wait_text "Search the whole book for:" || ph_fail "no prompt after S"
  ph_type_into_prompt "Search the whole book for:" "$1" || ph_fail "the prompt lost a key: $(ph_capture)"
  ph_keys Enter
}

# Searches for "lantern", checks the two finds listed, moves the bar with
# KEY to the second and opens it: chapter 3 with ten lines before the find
# and the find line on row 11.
search_and_open_second_find() {
  local where=$1 key=$2
  search_for lantern
  ph_wait_text "2 finds in 2 chapters" || ph_fail "$where: no count of the finds: $(ph_capture)"
  ph_capture | grep -q "Chapter One  *2  the Lantern is lit" || ph_fail "$where: find in chapter 1 not listed"
  ph_capture | grep -q "Chapter Three  *31  a lantern in the dark" || ph_fail "$where: find in chapter 3 not listed"
  ph_keys "$key"
  sleep 0.3
  ph_keys Enter
  ph_wait_text "to continue search" || ph_fail "$where: chapter 3 not opened at the find"
  [[ $(ph_row 11) == "a lantern in the dark"* ]] || ph_fail "$where: find not on row 11: $(ph_row 11)"
}

book=$PH_WORK/book
write_book "$book"
printf 'nothing to see\r\n' > "$book/TWO.TXT"
ph_run_book "$book"
ph_wait_text "QUIT" || ph_fail "menu not shown"
search_and_open_second_find "directory" Down
[[ $(ph_row 1) == "line 21 of three"* ]] || ph_fail "wrong lines before the find: $(ph_row 1)"
ph_capture -e | sed -n 11p | grep -q $'\e\\[34m\e\\[47ma lantern' || ph_fail "find line not reversed: $(ph_capture -e | sed -n 11p | cat -v)"
ph_keys Escape
ph_wait_text "2 finds in 2 chapters" || ph_fail "Esc did not go back to the list"
ph_has_text "2 of 2" || ph_fail "the list is not on the same row"
sleep 0.3
ph_keys Escape
ph_wait_text "QUIT" || ph_fail "Esc in the list did not go back to the menu"
ph_capture -e | grep -q $'\e\\[30m\e\\[47m *Chapter Three' || ph_fail "the bar is not on chapter 3"
sleep 0.5
ph_keys Escape
ph_wait_exit || ph_fail "still running"
[[ $PH_STATUS == 0 ]] || ph_fail "exit status $PH_STATUS, not 0"

# The same book in a zip archive: each chapter read from the archive.
(cd "$book" && zip -q -r "$PH_WORK/book.zip" .) || ph_fail "cannot zip the book"
ph_start -- "$PH_BIN" "$PH_WORK/book.zip"
ph_wait_text "QUIT" || ph_fail "menu of the archive not shown"
search_and_open_second_find "archive" End

# An EPUB that pandoc made, its chapters converted as they are read; its
# title page is a chapter too.
command -v pandoc >/dev/null || ph_fail "pandoc is not installed"
{
  printf -- '---\ntitle: Lantern Tales\n---\n\n# Opening\n\nThe lantern glows.\n\n# Long Chapter\n\n'
  for ((i = 1; i <= 3000; i++)); do
    printf 'Paragraph %d.\n\n' "$i"
    if ((i == 2500)); then printf 'A Lantern here.\n\n'; fi
  done
} >"$PH_WORK/tales.md"
pandoc "$PH_WORK/tales.md" -o "$PH_WORK/tales.epub" || ph_fail "pandoc made no EPUB"
ph_start -d "$PH_WORK" -- "$PH_BIN" "$PH_WORK/tales.epub"
ph_wait_text "QUIT" || ph_fail "menu of the EPUB not shown"
search_for lantern
ph_wait_text "3 finds in 3 chapters" || ph_fail "EPUB: no count of the finds: $(ph_capture)"
ph_capture | grep -q "Opening  *[0-9]*  The lantern glows." || ph_fail "EPUB: find in the first chapter not listed"
ph_capture | grep -q "Long Chapter  *[0-9,]*  A Lantern here." || ph_fail "EPUB: find in the long chapter not listed"
ph_keys End
sleep 0.3
ph_keys Enter
ph_wait_text "to continue search" || ph_fail "EPUB: the long chapter not opened at the find"
ph_capture -e | grep -q $'\e\\[34m\e\\[47mA Lantern here.' || ph_fail "EPUB: the find line is not reversed"

# Several text files as one book.
printf 'one lantern\nx\n' >"$PH_WORK/a.txt"
printf 'nothing\n' >"$PH_WORK/b.txt"
printf 'last\n\nLANTERN\n' >"$PH_WORK/c.txt"
ph_start -d "$PH_WORK" -- "$PH_BIN" a.txt b.txt c.txt
ph_wait_text "QUIT" || ph_fail "menu of the files not shown"
search_for lantern
ph_wait_text "2 finds in 2 chapters" || ph_fail "files: no count of the finds: $(ph_capture)"
ph_capture | grep -q "one lantern  *1  one lantern" || ph_fail "files: find in the first file not listed"
ph_capture | grep -q "last  *3  LANTERN" || ph_fail "files: find in the third file not listed"

# A second chapter of 64 GiB of holes (taking no disk), read for seconds.
huge=$PH_WORK/huge
write_book "$huge"
truncate -s 64G "$huge/TWO.TXT" || ph_fail "cannot make the huge chapter"

ph_run_book "$huge"
ph_wait_text "QUIT" || ph_fail "menu not shown (huge)"
search_for lantern
ph_wait_text "Reading chapter 2 of 3: Chapter Two" || ph_fail "no status line for chapter 2: $(ph_capture)"
ph_keys Escape
ph_wait_text "1 find in 1 chapter" || ph_fail "Esc did not stop the scan with the finds so far: $(ph_capture)"
ph_has_text "Stopped in chapter 2 of 3." || ph_fail "the stop is not told"
ph_capture | grep -q "Chapter One  *2  the Lantern is lit" || ph_fail "the find before the stop is not listed"
ph_keys Escape
ph_wait_text "QUIT" || ph_fail "menu not back after the stopped search"
sleep 0.5
ph_keys Escape
ph_wait_exit || ph_fail "still running (huge)"

# The shell that ran the program stays, so the pane's modes are read live.
ph_start -d "$huge" -- sh -c '"$1"; echo "exit $?"; exec sleep 60' pagehaven "$PH_BIN"
ph_wait_text "QUIT" || ph_fail "menu not shown (break)"
search_for lantern
ph_wait_text "Reading chapter 2 of 3" || ph_fail "no status line for chapter 2 (break)"
pid=$(pgrep -n -x pagehaven -t "$(ph_format "#{pane_tty}" | sed "s|^/dev/||")")
[[ -n $pid ]] || ph_fail "no pagehaven process in the pane"
kill -INT "$pid"
ph_wait_text "exit 255" || ph_fail "Ctrl-Break did not end the program with 255: $(ph_capture)"
ph_capture | grep -qxF "^C" || ph_fail "no ^C on its own line after Ctrl-Break: $(ph_capture)"
[[ $(ph_format "$modes") == "000 1" ]] || ph_fail "terminal modes left on: $(ph_format "$modes")"
ph_pass
