#!/usr/bin/env bash
# The sample book as a web site: every page valid and self-contained, every
# link to a page of the site; in headless Chromium the menu and a chapter read
# and look as the program's own screens in tmux, and the keys move the page.
set -uo pipefail
source "$PAGEHAVEN_SOURCE/tests/e2e/lib.sh"

# The sample book with its cues off, so that no key is lost while one plays.
book=$PH_WORK/book
cp -r "$PAGEHAVEN_SOURCE/examples/sample-book" "$book"
sed -i '4s/.*/no sound\r/' "$book/BOOK.CFG"
site=$PH_WORK/site
"$PH_BIN" --export-html "$site" "$book" >"$PH_WORK/out" 2>"$PH_WORK/err" || ph_fail "export: $(cat "$PH_WORK/err")"
[[ ! -s $PH_WORK/err ]] || ph_fail "export said: $(cat "$PH_WORK/err")"

# Titles and every chapter name in the index, each a link to a page of its own.
index=$site/index.html
for title in "PageHaven" "A short guide to the reader, written as a book" "Choose a chapter with the arrow keys"; do
  grep -qF "$title" "$index" || ph_fail "index lacks the title line '$title'"
done
mapfile -t names < <(sed -n '6,50p' "$book/BOOK.CFG" | tr -d '\r' | grep -v '^$')
((${#names[@]} == 9)) || ph_fail "sample book has ${#names[@]} chapters"
for i in "${!names[@]}"; do
  page=$(printf 'chapter-%02d.html' $((i + 1)))
  grep -qF "<a href=\"$page\"" "$index" || ph_fail "index does not link to $page"
  grep -qF "${names[i]}" "$index" || ph_fail "index lacks '${names[i]}'"
  grep -qF "<h1 class=\"sr\">${names[i]}</h1>" "$site/$page" || ph_fail "$page is not headed '${names[i]}'"
done

# Nothing outside the site: every reference names a file in it.
for file in "$site"/*.html; do
  grep -o -E '(href|src)="[^"]*"' "$file" | sed -E 's/^[a-z]+="(.*)"$/\1/' | while read -r target; do
    [[ $target != */* && $target != *:* && -f $site/$target ]] || echo "$(basename "$file"): $target"
  done
done >"$PH_WORK/outside"
[[ ! -s $PH_WORK/outside ]] || ph_fail "references outside the site: $(head -3 "$PH_WORK/outside")"
grep -l -E 'url\(|@import|https?:' "$site/style.css" "$site/keys.js" && ph_fail "stylesheet or script reaches out"

# Valid HTML 5: tidy finds neither an error nor a warning.
for file in "$site"/*.html; do
  tidy -q -e --drop-empty-elements no "$file" >"$PH_WORK/tidy" 2>&1 || ph_fail "tidy on $(basename "$file"): $(head -5 "$PH_WORK/tidy")"
done

# The program's own screens: the menu, and the first chapter's first page.
ph_start -d "$book" -- "$PH_BIN"
ph_wait_text "QUIT" || ph_fail "menu not shown"
ph_capture -e -N >"$PH_WORK/menu.ans"
ph_keys Enter
ph_wait_text "Use arrows" || ph_fail "chapter not shown"
ph_capture -e -N >"$PH_WORK/chapter.ans"
ph_keys Escape
ph_wait_gone "Use arrows" || ph_fail "chapter not left"
ph_wait_text "QUIT" || ph_fail "menu not shown again"
ph_keys Escape
ph_wait_dead || ph_fail "the program did not end"

shots=${PH_SHOTS:-$PH_WORK}
/usr/bin/python3 "$PAGEHAVEN_SOURCE/tests/e2e/publish_browser.py" "$site" "$PH_WORK/menu.ans" "$PH_WORK/chapter.ans" \
  chapter-01.html chapter-09.html "$shots" >"$PH_WORK/browser" 2>&1 || ph_fail "in the browser: $(grep -v '^ok' "$PH_WORK/browser" | head -20)"
[[ -s $shots/index.png && -s $shots/chapter.png ]] || ph_fail "no screenshots"
ph_pass
