#!/usr/bin/env bash
# The menu of an exported site is the program's menu cell for cell (glyph,
# foreground, background) for every layout: one, two and three columns, the
# raised three-column menu, a title wider than the box holds, centred names,
# and the title lines that follow "QUIT" in a book of one chapter.
set -uo pipefail
source "$PAGEHAVEN_SOURCE/tests/e2e/lib.sh"

# NAME CHAPTERS CENTRE TITLE
layouts=(
  "one-chapter 1 left Short"
  "one-column 13 center A title line"
  "two-columns 14 left Two"
  "two-columns-full 25 center Two"
  "three-columns 26 left Three"
  "raised 39 left Raised"
  "full 45 center $(printf 'W%.0s' {1..76})"
)
for layout in "${layouts[@]}"; do
  read -r name count centre title <<<"$layout"
  book=$PH_WORK/$name
  mkdir -p "$book"
  {
    printf '%s\r\nsecond <title> & line\r\n\r\nno sound\r\n%s\r\n' "$title" "$centre"
    for ((i = 1; i <= 45; i++)); do
      if ((i <= count)); then printf 'Chapter %s%s\r\n' "$i" "$( ((i % 4 == 0)) && printf ' with a longer name')"; else printf '\r\n'; fi
    done
    for ((i = 1; i <= count; i++)); do printf 'C%s.TXT\r\n' "$i"; done
  } >"$book/BOOK.CFG"
  for ((i = 1; i <= count; i++)); do printf 'text %s\r\n' "$i" >"$book/C$i.TXT"; done
  "$PH_BIN" --export-html "$PH_WORK/$name-site" "$book" >/dev/null 2>"$PH_WORK/err" || ph_fail "$name: $(cat "$PH_WORK/err")"
  ph_start -d "$book" -- "$PH_BIN"
  ph_wait_text "Chapter 1" || ph_fail "$name: menu not shown"
  ph_capture -e -N >"$PH_WORK/$name.ans"
  /usr/bin/python3 "$PAGEHAVEN_SOURCE/tests/e2e/publish_menu_cells.py" "$PH_WORK/$name-site/index.html" \
    "$PH_WORK/$name.ans" >"$PH_WORK/diff" || ph_fail "$name: the page is not the program's menu: $(cat "$PH_WORK/diff")"
  ph_keys Escape
  ph_wait_dead || ph_fail "$name: the program did not end"
done
ph_pass
