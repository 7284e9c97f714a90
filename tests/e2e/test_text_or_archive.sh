#!/usr/bin/env bash
# What a file is, told by its bytes: libarchive is loaded only for a file
# that may be an archive, so a plain UTF-8 text starts without it; a text
# whose start looks like an archive's, or whose bytes are no UTF-8, is still
# shown as a text; and an archive whose start is printable (ASCII cpio), a
# bzip2 tar and a zip after a long text prefix still open as books.
set -uo pipefail
source "$PAGEHAVEN_SOURCE/tests/e2e/lib.sh"

book=$PH_SOURCE/examples/sample-book
w=$PH_WORK

# The program's own process: the pane's, or a child of the pane's shell.
# Other tests may run the same binary at once, so only this pane's counts.
program_pid() {
  local pane pid
  pane=$(ph_format '#{pane_pid}') || return 1
  for pid in "$pane" $(pgrep -P "$pane"); do
    [[ $(readlink "/proc/$pid/exe") == "$(readlink -f "$PH_BIN")" ]] && { echo "$pid"; return 0; }
  done
  return 1
}

shown_as_text() {
  ph_start -d "$w" -- "$PH_BIN" "$1"
  ph_wait_text "Press [F1] for Help & Options." || ph_fail "$1: not shown as a text"
  ph_has_text "QUIT" && ph_fail "$1: a menu is shown"
  [[ $(ph_row 1 | sed 's/ *$//') == "$2" ]] || ph_fail "$1: row 1: '$(ph_row 1)', not '$2'"
  if [[ -n ${3:-} ]]; then
    local pid
    pid=$(program_pid) || ph_fail "$1: the program's process is not found"
    grep -q libarchive "/proc/$pid/maps" && ph_fail "$1: libarchive was loaded for a plain text"
  fi
  ph_keys Escape
  ph_wait_for ph_dead || ph_fail "$1: Esc does not end the program"
}

shown_as_book() {
  ph_start -d "$w" -- "$PH_BIN" "$1"
  ph_wait_text "QUIT" || ph_fail "$1: the book's menu is not shown: $(ph_capture)"
  ph_has_text "Welcome to PageHaven" || ph_fail "$1: the menu lacks the first chapter"
  ph_keys Escape
  ph_wait_for ph_dead || ph_fail "$1: Esc does not end the program"
}

# Texts. The third field asks that libarchive stay unloaded.
{ printf 'Plain words, a tab\there and UTF-8: café.\r\nan escape \e[1mbold\e[0m, a form feed \f\n'
  for i in $(seq 3000); do echo "line $i of a long text"; done; } >"$w/plain.txt"
printf 'BZh91AY&SY is how bzip2 begins;\nthis is a note about it.\n' >"$w/bzip-note.txt"
printf 'Caf\x82 in code page 437\nand more\n' >"$w/cp437.txt"
printf 'a NUL \0 here\nand more\n' >"$w/nul.txt"
: >"$w/empty.txt"
while IFS='|' read -r file row1 no_library; do
  shown_as_text "$w/$file" "$row1" "$no_library"
done <<'EOF'
plain.txt|Plain words, a tab      here and UTF-8: café.|yes
bzip-note.txt|BZh91AY&SY is how bzip2 begins;|
cp437.txt|Café in code page 437|
EOF
for file in nul.txt empty.txt; do
  ph_start -d "$w" -- "$PH_BIN" "$w/$file"
  ph_wait_text "Press [F1] for Help & Options." || ph_fail "$file: not shown as a text"
  ph_has_text "QUIT" && ph_fail "$file: a menu is shown"
  ph_keys Escape
  ph_wait_for ph_dead || ph_fail "$file: Esc does not end the program"
done

# Books in archives whose first block could pass for text, or nearly.
bsdtar -c --format newc -f "$w/book-newc.cpio" -C "$book" .
bsdtar -c --format odc -f "$w/book-odc.cpio" -C "$book" .
bsdtar -c -j -f "$w/book.tar.bz2" -C "$book" .
(cd "$book" && zip -q -r "$w/book.zip" .)
{ for i in $(seq 2000); do echo "# a note before the archive, line $i"; done; cat "$w/book.zip"; } >"$w/prefixed.zip"
((($(stat -c %s "$w/prefixed.zip") - $(stat -c %s "$w/book.zip")) > 64 * 1024)) ||
  ph_fail "the zip's prefix is shorter than the first block looked at"
for file in book-newc.cpio book-odc.cpio book.tar.bz2 prefixed.zip; do
  shown_as_book "$w/$file"
done
ph_pass
