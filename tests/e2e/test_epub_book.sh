#!/usr/bin/env bash
# `pagehaven book.epub` on an EPUB that pandoc made: the title box and the
# chapter names, a chapter's glyphs without markup, End, Home, search and
# printing in a long chapter, the terminal given back. Faults of the whole
# book are one line on standard error before the terminal is touched; a
# missing chapter document is the "CANNOT READ FILE" box and reading goes
# on. --make-book turns the EPUB into a book that --check passes and that
# holds the same lines. Several text files are one book; a folder of notes
# is told how to read them.
set -uo pipefail
source "$PAGEHAVEN_SOURCE/tests/e2e/lib.sh"
source "$PAGEHAVEN_SOURCE/tests/e2e/shell_helpers.sh"
command -v pandoc >/dev/null || ph_fail "pandoc is not installed"
cupsd_ready=0
if [[ $(id -u) == 0 ]]; then
  source "$PAGEHAVEN_SOURCE/tests/e2e/cupsd.sh"
  trap 'cupsd_stop; ph_cleanup' EXIT
  cupsd_start && cupsd_ready=1
fi

# Keys typed before the menu or the viewer waits are dropped, so each
# waits a moment for the program to be ready.
keys() {
  local key
  for key in "$@"; do
        ph_keys "$key"
  done
}

bar_on() { ph_capture -e | grep -F "$1" | grep -qF $'\e[30m\e[47m'; }
# Moves the menu's bar down to the entry `name` and opens it.
open_entry() {
  local tries
  ph_wait_text "QUIT" || ph_fail "no menu for '$1'"
  for ((tries = 0; tries < 8; tries++)); do
    PH_TIMEOUT=1 ph_wait_for bar_on "$1" && break
    ph_keys Down
  done
  bar_on "$1" || ph_fail "the bar does not reach '$1': $(ph_capture)"
  ph_keys Enter
}

KEY_HINT="Use arrows & Page keys. Press [F1] for Help & Options. [Esc] to Quit."
{
  printf -- '---\ntitle: Haven Tales\nauthor: Zoë Writer\n---\n\n'
  printf '# Opening\n\nA “curly” café — naïve.\n\n'
  printf '# Long Chapter\n\n'
  for ((i = 1; i <= 2000; i++)); do
    printf 'Paragraph %d of the long chapter.\n\n' "$i"
    ((i == 1500)) && printf 'The needle stands here.\n\n'
  done
} >"$PH_WORK/book.md"
epub=$PH_WORK/book.epub
pandoc "$PH_WORK/book.md" -o "$epub" || ph_fail "pandoc made no EPUB"

rm -f "$PH_STATUS_FILE"
ph_start -d "$PH_WORK" -s "$PH_WORK/stty" -- sh -c '"$1" "$2"; s=$?; echo $s > "$3.tmp"; mv "$3.tmp" "$3"; exit $s' \
  pagehaven "$PH_BIN" "$epub" "$PH_STATUS_FILE"
ph_wait_text "QUIT" || ph_fail "no chapter menu"
for text in "Haven Tales" "Zoë Writer" "Opening" "Long Chapter"; do
  ph_has_text "$text" || ph_fail "the menu lacks '$text': $(ph_capture)"
done
open_entry "Opening"
ph_wait_text "$KEY_HINT" || ph_fail "the chapter did not open"
ph_wait_text 'A "curly" café -- naïve.' || ph_fail "the glyphs are not converted: $(ph_capture)"
ph_capture | grep -q '[<>]' && ph_fail "markup is shown: $(ph_capture)"
keys Escape
ph_wait_text "QUIT" || ph_fail "no menu after the chapter"
open_entry "Long Chapter"
ph_wait_text "Paragraph 1 of the long chapter." || ph_fail "the long chapter did not open"
ph_wait_text "$KEY_HINT" && sleep 0.3  # the page is whole
ph_capture | sed -n '1,23p' >"$PH_WORK/first-page.txt"
keys End
ph_wait_text "Paragraph 2000 of the long chapter." || ph_fail "End: $(ph_capture)"
keys Home
ph_wait_text "Paragraph 1 of the long chapter." || ph_fail "Home: $(ph_capture)"
keys s
ph_wait_text "What are you looking for?" || ph_fail "no search prompt: $(ph_capture)"
ph_type_into_prompt "What are you looking for?" NEEDLE || ph_fail "the prompt lost a key: $(ph_capture)"
keys Enter
ph_wait_text "The needle stands here." || ph_fail "search found nothing: $(ph_capture)"
keys Escape
ph_wait_text "$KEY_HINT" || ph_fail "no page after the find"
if ((cupsd_ready)); then
  keys p
  ph_wait_text "Do you want a paper copy?" || ph_fail "no print question"
  keys y
  cupsd_wait_jobs 1 20 || ph_fail "no print job landed"
  job=$(cupsd_job 1)
  grep -q "Paragraph 1 of the long chapter." "$job" && grep -q "Paragraph 2000 of the long chapter." "$job" ||
    ph_fail "the print job lacks the chapter"
  (($(grep -c 'of the long chapter' "$job") == 2000)) || ph_fail "the print job does not hold every paragraph"
  ph_wait_text "$KEY_HINT" || ph_fail "no page after printing"
fi
keys Escape
ph_wait_text "QUIT" || ph_fail "no menu after the long chapter"
keys Escape
ph_wait_exit || ph_fail "Esc does not end the program"
[[ $PH_STATUS == 0 ]] || ph_fail "exit status $PH_STATUS"
ph_wait_for test -s "$PH_WORK/stty.after" || ph_fail "terminal modes not read after the end"
diff "$PH_WORK/stty.before" "$PH_WORK/stty.after" >&2 || ph_fail "terminal modes not restored"
ph_stop

# --make-book: a book --check passes, with the lines the reader showed.
"$PH_BIN" --make-book "$PH_WORK/made" "$epub" >"$PH_WORK/made.out" 2>"$PH_WORK/made.err" ||
  ph_fail "--make-book failed: $(cat "$PH_WORK/made.err")"
"$PH_BIN" --check "$PH_WORK/made" >"$PH_WORK/check.out" 2>&1 || ph_fail "--check: $(cat "$PH_WORK/check.out")"
grep -q "3 chapters, 0 errors, 0 warnings" "$PH_WORK/check.out" || ph_fail "--check: $(cat "$PH_WORK/check.out")"
grep -q "chapter 2 \"Opening\": 3 characters not in code page 437" "$PH_WORK/made.err" ||
  ph_fail "no loss report: $(cat "$PH_WORK/made.err")"
chapter=$PH_WORK/made/$(sed -n 53p "$PH_WORK/made/BOOK.CFG" | tr -d '\r')
sed 's/ *$//' "$PH_WORK/first-page.txt" >"$PH_WORK/shown.txt"
iconv -f CP437 -t UTF-8 "$chapter" >"$PH_WORK/made.txt" || ph_fail "the made chapter is not code page 437"
tr -d "\r" <"$PH_WORK/made.txt" | sed -n '1,23p' | diff - "$PH_WORK/shown.txt" >&2 || ph_fail "the made chapter differs from the EPUB's"

# A hand-made EPUB for the faults: zipped as an EPUB is, mimetype first.
make_epub() {
  local tree=$PH_WORK/tree out=$1
  rm -rf "$tree" "$out"
  mkdir -p "$tree/META-INF" "$tree/OEBPS"
  printf 'application/epub+zip' >"$tree/mimetype"
  printf '<container xmlns="urn:oasis:names:tc:opendocument:xmlns:container" version="1.0"><rootfiles><rootfile full-path="OEBPS/p.opf" media-type="application/oebps-package+xml"/></rootfiles></container>' >"$tree/META-INF/container.xml"
  printf '<package xmlns="http://www.idpf.org/2007/opf" version="2.0"><metadata xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title>Faulty</dc:title></metadata><manifest><item id="a" href="a.xhtml" media-type="application/xhtml+xml"/><item id="b" href="b.xhtml" media-type="application/xhtml+xml"/></manifest><spine><itemref idref="a"/><itemref idref="b"/></spine></package>' >"$tree/OEBPS/p.opf"
  printf '<html><body><h1>Alpha</h1><p>alpha text</p></body></html>' >"$tree/OEBPS/a.xhtml"
  printf '<html><body><h1>Beta</h1><p>beta text</p></body></html>' >"$tree/OEBPS/b.xhtml"
  shift
  (cd "$tree" && eval "$@" && zip -q -X0 "$out" mimetype && zip -q -X -r9 "$out" . -x mimetype) || ph_fail "cannot zip $out"
}
encryption='<encryption xmlns="urn:oasis:names:tc:opendocument:xmlns:container" xmlns:enc="http://www.w3.org/2001/04/xmlenc#"><enc:EncryptedData><enc:EncryptionMethod Algorithm="http://www.w3.org/2001/04/xmlenc#aes128-cbc"/><enc:CipherData><enc:CipherReference URI="OEBPS/a.xhtml"/></enc:CipherData></enc:EncryptedData></encryption>'
while IFS='|' read -r label change message; do
  make_epub "$PH_WORK/$label.epub" "$change"
  timeout 10 "$PH_BIN" "$PH_WORK/$label.epub" </dev/null >"$PH_WORK/out" 2>"$PH_WORK/err"
  status=$?
  [[ $status == 1 ]] || ph_fail "$label: exit status $status, not 1"
  [[ $(cat "$PH_WORK/err") == "pagehaven: $PH_WORK/$label.epub: $message"* && $(wc -l <"$PH_WORK/err") == 1 ]] ||
    ph_fail "$label: '$(cat "$PH_WORK/err")'"
  [[ ! -s $PH_WORK/out ]] || ph_fail "$label: the terminal was written to"
done <<EOF
no_container|rm META-INF/container.xml|no META-INF/container.xml, so this EPUB names no package file
no_package|rm OEBPS/p.opf|the package file OEBPS/p.opf is missing
bad_package|printf '<package><spine>' >OEBPS/p.opf|the package file OEBPS/p.opf is malformed: line 1: 
encrypted|printf '%s' '$encryption' >META-INF/encryption.xml|this EPUB is encrypted (DRM) and cannot be read
EOF

# A chapter whose document is missing: its box, and the menu again.
make_epub "$PH_WORK/missing.epub" "rm OEBPS/b.xhtml"
ph_start -d "$PH_WORK" -- "$PH_BIN" "$PH_WORK/missing.epub"
open_entry "Chapter 2"
ph_wait_text "CANNOT READ FILE: b.xhtml" || ph_fail "missing chapter: no report: $(ph_capture)"
keys x
ph_wait_text "QUIT" || ph_fail "missing chapter: no menu after the report"
open_entry "Alpha"
ph_wait_text "alpha text" || ph_fail "missing chapter: the other chapter does not open"
keys Escape
ph_wait_text "QUIT" || ph_fail "missing chapter: no menu after the chapter"
keys Escape
ph_wait_dead || ph_fail "missing chapter: the program did not end"
ph_stop

# Several files as one book, and a folder of notes without BOOK.CFG.
mkdir -p "$PH_WORK/notes"
printf '# Shopping list\nmilk\n' >"$PH_WORK/notes/a.md"
printf 'Ideas\r\nmore\r\n' >"$PH_WORK/notes/b.txt"
ph_start -d "$PH_WORK" -- "$PH_BIN" notes/a.md notes/b.txt
ph_wait_text "QUIT" || ph_fail "files: no menu"
ph_has_text "Shopping list" && ph_has_text "Ideas" || ph_fail "files: the chapter names: $(ph_capture)"
open_entry "Ideas"
ph_wait_text "more" || ph_fail "files: the second file does not open"
ph_stop
seq_files=()
for ((i = 1; i <= 46; i++)); do seq_files+=("$PH_WORK/notes/a.md"); done
timeout 5 "$PH_BIN" "${seq_files[@]}" </dev/null >"$PH_WORK/out" 2>"$PH_WORK/err"
[[ $? == 2 && $(cat "$PH_WORK/err") == "pagehaven: 46 files given, but a book holds at most 45 chapters"* ]] ||
  ph_fail "46 files: '$(cat "$PH_WORK/err")'"

ph_run_book "$PH_WORK/notes"
ph_wait_text "Cannot find BOOK.CFG" || ph_fail "notes: no box"
keys x
ph_wait_exit || ph_fail "notes: still running"
[[ $PH_STATUS == 1 ]] || ph_fail "notes: exit status $PH_STATUS"
hint=$(ph_capture_all -J | grep -F "pagehaven: no BOOK.CFG in")
[[ $hint == *"read its text files with: pagehaven *.md *.txt, or make a book with: pagehaven --make-book DIR *.md *.txt" ]] ||
  ph_fail "notes: the hint: '$hint'"
ph_pass
