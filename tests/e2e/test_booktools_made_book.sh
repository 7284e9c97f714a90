#!/usr/bin/env bash
# A book made by --make-book from ordinary UTF-8 files opens in the real
# program with the glyphs its author wrote.
set -uo pipefail
source "$PAGEHAVEN_SOURCE/tests/e2e/lib.sh"

src=$PH_WORK/src
mkdir -p "$src"
printf '# Café menu\n\nCafé — “open” daily, 5 €\n╔════╗\n║ ok ║\n╚════╝\n\tthe end\n' >"$src/cafe.md"
printf 'Second chapter\r\nwith CR LF\r\n' >"$src/second.txt"
"$PH_BIN" --make-book "$PH_WORK/book" --title "Made by hand" --no-sound "$src/cafe.md" "$src/second.txt" \
  >"$PH_WORK/out" 2>"$PH_WORK/report" || ph_fail "--make-book failed: $(cat "$PH_WORK/report")"
grep -qF "cafe.md:3: 4 characters not in code page 437: 4 written in a close form" "$PH_WORK/report" ||
  ph_fail "report: $(cat "$PH_WORK/report")"
"$PH_BIN" --check "$PH_WORK/book" >"$PH_WORK/check" || ph_fail "--check: $(cat "$PH_WORK/check")"

ph_start -d "$PH_WORK/book" -- "$PH_BIN"
ph_wait_text "Made by hand" || ph_fail "title not shown"
ph_wait_text "Café menu" || ph_fail "chapter name not shown as Café"
ph_has_text "Second chapter" || ph_fail "second chapter not in the menu"
ph_keys Enter
ph_wait_text 'Café -- "open" daily, 5 EUR' || ph_fail "chapter text not shown"
ph_has_text "╔════╗" && ph_has_text "║ ok ║" && ph_has_text "╚════╝" || ph_fail "box drawing not shown"
ph_capture | grep -q '^        the end' || ph_fail "tab not expanded"
ph_keys Escape
ph_wait_text "QUIT" || ph_fail "not back in the menu"
ph_keys Escape
ph_wait_dead || ph_fail "the program did not end"
[[ $(ph_exit_status) == 0 ]] || ph_fail "exit status $(ph_exit_status)"
ph_pass
