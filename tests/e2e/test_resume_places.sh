#!/usr/bin/env bash
# Reading places through the real binary: a page read in chapter 2 comes back
# with -r BOOK and with -r alone from elsewhere, for a directory, a zipped
# book, an EPUB, several files and a single text at its End (1 GiB with
# PH_E2E_HUGE=1); the plain start stays the menu; SIGTERM
# keeps the place; a changed chapter opens at its top; nothing is written
# into the book's directory; --history, PAGEHAVEN, --no-resume, --no-history
# and PAGEHAVEN_NO_HISTORY; two runs at once on different books keep both.
# HOME and XDG_STATE_HOME point into the test's own directory.
set -uo pipefail
source "$PAGEHAVEN_SOURCE/tests/e2e/lib.sh"
source "$PAGEHAVEN_SOURCE/tests/e2e/resume_helpers.sh"

book=$PH_WORK/book
ph_silent_book "$book" "Places Book" "First:ONE.TXT" "Second:TWO.TXT" "Third:THREE.TXT"
seq 1 60 | sed 's/^/One /; s/$/\r/' >"$book/ONE.TXT"
seq 1 3000 | sed 's/^/Line /; s/$/\r/' >"$book/TWO.TXT"
seq 1 500 | sed 's/^/Three /; s/$/\r/' >"$book/THREE.TXT"
listing() { (cd "$1" && find . -printf '%p %s %T@ %m\n' | sort); }
book_listing=$(listing "$book")

# Chapter 2 to its fifth page, then out through the menu.
rp_run "$PH_WORK" "$book"
rp_choose First Second
rp_wait_top "Line 1"
rp_page_down 4 "Line " 1
rp_leave Second
rp_wait_end 0
rp_expect_quiet "the first reading"
[[ -f $RP_STATE/pagehaven/history ]] || ph_fail "no history written under XDG_STATE_HOME"
[[ ! -e $RP_HOME/.local ]] || ph_fail "written under HOME although XDG_STATE_HOME is set"

# The plain start is the menu as before.
rp_run "$PH_WORK" "$book"
rp_wait_menu "First"
ph_keys Escape
rp_wait_end 0

# -r BOOK, and -r alone from another directory: the same top line, and Esc
# goes to the menu with the bar on the chapter.
for args in "-r $book" "--resume $book" "-r"; do
  read -r -a words <<<"$args"
  rp_run /tmp "${words[@]}"
  rp_wait_top "Line 93"
  ph_capture | sed -n 25p | grep -qF "Press [F1] for Help" || ph_fail "$args: no status line"
  rp_leave Second
  rp_wait_end 0
  rp_expect_quiet "$args"
done

# Reading on, then SIGTERM: the place is kept before the program ends.
rp_run /tmp -r "$book"
rp_wait_top "Line 93"
rp_page_down 20 "Line " 93
kill -TERM "$(rp_pid)"
rp_wait_end 255
rp_run /tmp -r
rp_wait_top "Line 553"
rp_leave Second
rp_wait_end 0

# --history: one line per book, fields apart by tabs.
rp_plain --history >"$PH_WORK/history" 2>"$PH_WORK/history.err" || ph_fail "--history failed"
[[ ! -s $PH_WORK/history.err ]] || ph_fail "--history: $(cat "$PH_WORK/history.err")"
[[ $(wc -l <"$PH_WORK/history") == 1 ]] || ph_fail "--history: $(cat "$PH_WORK/history")"
[[ $(cut -f2- "$PH_WORK/history") == "$(realpath "$book")"$'\t2\tSecond\t553' ]] ||
  ph_fail "--history: '$(cat "$PH_WORK/history")'"
cut -f1 "$PH_WORK/history" | grep -qE '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}$' ||
  ph_fail "--history: no date and time"

[[ $(listing "$book") == "$book_listing" ]] || ph_fail "the book's directory changed"

# PAGEHAVEN's options come first; the command line's win.
PAGEHAVEN=-r rp_run /tmp "$book"
rp_wait_top "Line 553"
rp_leave Second
rp_wait_end 0
PAGEHAVEN="  --resume  " rp_run /tmp --no-resume "$book"
rp_wait_menu "First"
ph_keys Escape
rp_wait_end 0
PAGEHAVEN="-r --bogus" rp_plain "$book" >/dev/null 2>"$PH_WORK/env.err"
status=$?
[[ $status == 2 && $(head -1 "$PH_WORK/env.err") == "pagehaven: PAGEHAVEN holds '--bogus', which is not an option"* ]] ||
  ph_fail "PAGEHAVEN=--bogus: status $status, $(cat "$PH_WORK/env.err")"
rp_plain --history "$book" </dev/null >/dev/null 2>&1
[[ $? == 2 ]] || ph_fail "--history with a book is not refused"

# --no-history and PAGEHAVEN_NO_HISTORY read the places but record nothing.
state_before=$(cat "$RP_STATE/pagehaven/history")
for way in --no-history PAGEHAVEN_NO_HISTORY=1; do
  if [[ $way == --* ]]; then
    rp_run /tmp -r "$way" "$book"
  else
    PAGEHAVEN_NO_HISTORY=1 rp_run /tmp -r "$book"
  fi
  rp_wait_top "Line 553"
  rp_page_down 2 "Line " 553
  rp_leave Second
  rp_wait_end 0
  rp_expect_quiet "$way"
  [[ $(cat "$RP_STATE/pagehaven/history") == "$state_before" ]] || ph_fail "$way: the history changed"
done

# A chapter changed since: it opens at its top, and what was read there
# before is not shown at a wrong place.
printf 'Line 0\r\n' >>"$book/TWO.TXT"
rp_run /tmp -r "$book"
rp_wait_top "Line 1"
rp_leave Second
rp_wait_end 0

# A zipped book: the archive's own path is the book.
(cd "$book" && zip -q -r "$PH_WORK/places.zip" .)
rp_run /tmp "$PH_WORK/places.zip"
rp_choose First Second Third
rp_wait_top "Three 1"
rp_page_down 17 "Three " 1
rp_leave Third
rp_wait_end 0
for args in "-r $PH_WORK/places.zip" "-r"; do
  read -r -a words <<<"$args"
  rp_run /tmp "${words[@]}"
  rp_wait_top "Three 392"
  rp_leave Third
  rp_wait_end 0
done

# An EPUB: the EPUB's own path is the book; its converted chapter comes back
# at its End page.
{
  printf -- '---\ntitle: Resumed Tales\n---\n\n# Opening\n\nThe first words.\n\n# Long Chapter\n\n'
  for ((i = 1; i <= 1500; i++)); do printf 'Paragraph %d of the long chapter.\n\n' "$i"; done
} >"$PH_WORK/tales.md"
pandoc "$PH_WORK/tales.md" -o "$PH_WORK/tales.epub" || ph_fail "pandoc made no EPUB"
rp_run /tmp "$PH_WORK/tales.epub"
rp_choose "Resumed Tales" "Opening" "Long Chapter"  # the title page first
ph_wait_text "Paragraph 1 of the long chapter." || ph_fail "EPUB: the long chapter did not open"
ph_wait_text "Press [F1]" || ph_fail "EPUB: no status line"
ph_keys End
ph_wait_text "Paragraph 1500 of the long chapter." || ph_fail "EPUB: End shows no last paragraph"
sleep 0.3
epub_top=$(ph_row 1)
rp_leave "Long Chapter"
rp_wait_end 0
rp_run /tmp -r
rp_wait_top "$epub_top"
rp_leave "Long Chapter"
rp_wait_end 0
rp_expect_quiet "-r after an EPUB"

# A single text at its End. A 1 GiB text when PH_E2E_HUGE is set; a smaller
# one otherwise, still many windows long.
text=$PH_WORK/long.txt
if [[ -n ${PH_E2E_HUGE:-} ]]; then
  first_line='a line of filler text, the same again and again, to make a big file'
  yes "$first_line" | head -c $((1024 * 1024 * 1024)) >"$text"
  echo >>"$text"
  PH_TIMEOUT=120
else
  first_line='filler line 1'
  seq 1 400000 | sed 's/^/filler line /' >"$text"
fi
seq 1 100 | sed 's/^/closing line /' >>"$text"
rp_run /tmp "$text"
rp_wait_top "$first_line"
ph_keys End
rp_wait_for_row 24 "closing line 100"
end_top=$(ph_row 1)
ph_keys Escape
rp_wait_end 0
PH_TIMEOUT=10
rp_run "$PH_WORK" -r "long.txt"
rp_wait_for_row 24 "closing line 100"
[[ $(ph_row 1) == "$end_top" ]] || ph_fail "the text's End came back as '$(ph_row 1)', not '$end_top'"
ph_keys Escape
rp_wait_end 0

# Several files as one book: each chapter is known by its own file's stamp,
# and -r alone opens the files again.
files=$PH_WORK/files
mkdir -p "$files"
seq 1 50 | sed 's/^/alpha /' >"$files/a.txt"
seq 1 2000 | sed 's/^/beta /' >"$files/b.txt"
seq 1 300 | sed 's/^/gamma /' >"$files/c.txt"
rp_run "$files" a.txt b.txt c.txt
rp_choose "alpha 1" "beta 1"
rp_wait_top "beta 1"
rp_page_down 5 "beta " 1
rp_leave "beta 1"
rp_wait_end 0
rp_run /tmp -r
rp_wait_top "beta 116"
rp_leave "beta 1"
rp_wait_end 0
rp_expect_quiet "-r after several files"
echo "alpha 51" >>"$files/a.txt"  # another chapter's file changed
rp_run "$files" -r a.txt b.txt c.txt
rp_wait_top "beta 116"
rp_leave "beta 1"
rp_wait_end 0
echo "beta 2001" >>"$files/b.txt"  # its own file changed
rp_run /tmp -r
rp_wait_top "beta 1"
rp_leave "beta 1"
rp_wait_end 0

# Nothing recorded: the ordinary start, and one line on standard error only
# when -r was given.
for args in "-r $book" "-r"; do
  rm -rf "$RP_STATE"
  read -r -a words <<<"$args"
  rp_run "$book" "${words[@]}"
  rp_wait_menu "First"
  ph_keys Escape
  rp_wait_end 0
  [[ $(wc -l <"$RP_ERR") == 1 ]] && grep -q '^pagehaven: -r: ' "$RP_ERR" || ph_fail "$args, nothing recorded: $(cat "$RP_ERR")"
done

# Two runs at once on different books: both places are kept.
rm -rf "$RP_STATE"
other=$PH_WORK/other
ph_silent_book "$other" "Other Book" "Only:ONLY.TXT"
seq 1 900 | sed 's/^/Other /; s/$/\r/' >"$other/ONLY.TXT"
rp_run /tmp "$book"
mapfile -d '' second < <(rp_command "$PH_WORK/stderr2" "$PH_WORK/status2" "$PH_WORK/wrapper2.pid" "$other")
ph_tmux new-window -d -t "$PH_TARGET:" -n second "$(printf '%q ' "${second[@]}")"
rp_choose First Second Third
rp_wait_top "Three 1"
rp_page_down 3 "Three " 1
PH_TARGET=t:second
rp_choose Only
rp_wait_top "Other 1"
rp_page_down 10 "Other " 1
PH_TARGET=t
# Both leave their chapter at the same moment, then end.
ph_tmux send-keys -t t:0 Escape \; send-keys -t t:second Escape
rp_wait_menu Third
ph_keys Escape
PH_TARGET=t:second
rp_wait_menu Only
ph_keys Escape
PH_TARGET=t
rp_wait_end 0
ph_wait_for test -s "$PH_WORK/status2" || ph_fail "the second run did not end"
rp_plain --history >"$PH_WORK/history" 2>&1
[[ $(cut -f2- "$PH_WORK/history" | sort) == "$(printf '%s\t1\tOnly\t231\n%s\t3\tThird\t70' "$(realpath "$other")" "$(realpath "$book")" | sort)" ]] ||
  ph_fail "two runs at once: $(cat "$PH_WORK/history")"

ph_pass
