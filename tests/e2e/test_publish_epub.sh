#!/usr/bin/env bash
# EPUBs of the sample book, of the same book packed as an archive, of a
# book made from UTF-8 notes and of two text files pass epubcheck with no
# message at all; the EPUB reads back in the reader with its chapter names;
# bad input and output get one line, a failing exit status and nothing
# written.
set -uo pipefail
source "$PAGEHAVEN_SOURCE/tests/e2e/lib.sh"

epubcheck() {
  java -Xmx256m -XX:+UseSerialGC -XX:ReservedCodeCacheSize=32m -XX:MaxMetaspaceSize=96m \
    -XX:CompressedClassSpaceSize=32m -jar /usr/share/java/epubcheck.jar "$1" >"$PH_WORK/check" 2>&1
  grep -qF "Messages: 0 fatals / 0 errors / 0 warnings / 0 infos" "$PH_WORK/check" ||
    ph_fail "epubcheck on $(basename "$1"): $(grep -E 'ERROR|WARNING|FATAL|Messages' "$PH_WORK/check" | head -5)"
}

sample=$PAGEHAVEN_SOURCE/examples/sample-book
"$PH_BIN" --export-epub "$PH_WORK/sample.epub" "$sample" >"$PH_WORK/out" 2>&1 || ph_fail "export: $(cat "$PH_WORK/out")"
[[ $(cat "$PH_WORK/out") == "wrote $PH_WORK/sample.epub: 9 chapters" ]] || ph_fail "said: $(cat "$PH_WORK/out")"
epubcheck "$PH_WORK/sample.epub"
unzip -tq "$PH_WORK/sample.epub" >/dev/null || ph_fail "unzip finds the archive damaged"
[[ $(unzip -Z1 "$PH_WORK/sample.epub" | head -1) == mimetype ]] || ph_fail "mimetype is not the first member"
unzip -Zv "$PH_WORK/sample.epub" mimetype | grep -q 'compression method: *none (stored)' || ph_fail "mimetype is compressed"
unzip -p "$PH_WORK/sample.epub" EPUB/package.opf >"$PH_WORK/opf"
grep -qF '<dc:title>PageHaven</dc:title>' "$PH_WORK/opf" || ph_fail "title: $(grep dc:title "$PH_WORK/opf")"
mapfile -t names < <(sed -n '6,50p' "$sample/BOOK.CFG" | tr -d '\r' | grep -v '^$')
for member in EPUB/nav.xhtml EPUB/toc.ncx; do
  unzip -p "$PH_WORK/sample.epub" "$member" >"$PH_WORK/toc"
  for name in "${names[@]}"; do grep -qF "$name" "$PH_WORK/toc" || ph_fail "$member lacks '$name'"; done
done
# Glyphs as Unicode: the appendix is long, the keys chapter has box drawing.
unzip -p "$PH_WORK/sample.epub" EPUB/chapter-09.xhtml | grep -q '^ *5000' || ph_fail "the last number of the appendix is missing"

# The same book from a zip archive reads the same.
(cd "$sample" && zip -q -r "$PH_WORK/sample.zip" .)
"$PH_BIN" --export-epub "$PH_WORK/zipped.epub" "$PH_WORK/sample.zip" >/dev/null 2>&1 || ph_fail "export from the archive"
for member in $(unzip -Z1 "$PH_WORK/sample.epub" | grep '\.xhtml$'); do
  cmp -s <(unzip -p "$PH_WORK/sample.epub" "$member") <(unzip -p "$PH_WORK/zipped.epub" "$member") ||
    ph_fail "$member differs when the book comes from an archive"
done
"$PH_BIN" --export-html "$PH_WORK/zipped-site" "$PH_WORK/sample.zip" >/dev/null 2>&1 || ph_fail "site from the archive"
[[ -f $PH_WORK/zipped-site/chapter-09.html ]] || ph_fail "the archive's site lacks a chapter"

# A book made from UTF-8 notes.
notes=$PH_WORK/notes
mkdir -p "$notes"
printf '# Café — notes\n\n“Quoted” and ±1°, a box:\n┌──┐\n│ok│\n└──┘\n' >"$notes/cafe.md"
printf 'Second <note> & more\n\tindented\n' >"$notes/second.txt"
"$PH_BIN" --make-book "$PH_WORK/made" --title "My notes" --title "by Me" "$notes/cafe.md" "$notes/second.txt" \
  >/dev/null 2>&1 || ph_fail "--make-book"
(cd "$PH_WORK/made" && "$PH_BIN" --export-epub ../made.epub) >"$PH_WORK/out" 2>&1 || ph_fail "export of the current directory: $(cat "$PH_WORK/out")"
epubcheck "$PH_WORK/made.epub"
unzip -p "$PH_WORK/made.epub" EPUB/package.opf | grep -qF '<dc:creator>Me</dc:creator>' || ph_fail "the author line is not the creator"
unzip -p "$PH_WORK/made.epub" EPUB/chapter-01.xhtml | grep -qF '┌──┐' || ph_fail "box drawing is not Unicode"
unzip -p "$PH_WORK/made.epub" EPUB/chapter-02.xhtml | grep -qF 'Second &lt;note&gt; &amp; more' || ph_fail "markup not escaped"

# Several text files as one book.
"$PH_BIN" --export-epub "$PH_WORK/files.epub" "$notes/cafe.md" "$notes/second.txt" >/dev/null 2>&1 || ph_fail "export of two files"
epubcheck "$PH_WORK/files.epub"
unzip -p "$PH_WORK/files.epub" EPUB/nav.xhtml | grep -qF 'Café -- notes' || ph_fail "the files' chapter is not named by its first line"

# The EPUB reads back in the reader with the same title and chapter names,
# and an EPUB is a BOOK for the exports too.
ph_start -- "$PH_BIN" "$PH_WORK/sample.epub"
ph_wait_text "${names[0]}" || ph_fail "the exported EPUB does not open in the reader"
ph_has_text "PageHaven" || ph_fail "the EPUB's title is not in the title box"
for name in "${names[@]}"; do ph_has_text "$name" || ph_fail "the EPUB's menu lacks '$name'"; done
ph_keys Escape
ph_wait_dead || ph_fail "the reader did not end"
"$PH_BIN" --export-html "$PH_WORK/from-epub" "$PH_WORK/sample.epub" >/dev/null 2>&1 || ph_fail "site from the EPUB"
for name in "${names[@]}"; do grep -qF "$name" "$PH_WORK/from-epub/index.html" || ph_fail "the EPUB's site lacks '$name'"; done

# Bad input and output: one line, a failing status, nothing written (a
# command line that is refused adds the usage line).
as_other_user=()
[[ $(id -u) == 0 ]] && as_other_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
mkdir -p "$PH_WORK/locked" && chmod 555 "$PH_WORK/locked" && chmod 711 "$PH_WORK"
broken=$PH_WORK/broken
cp -r "$sample" "$broken" && rm "$broken/SEARCH.TXT"
check_refused() {  # WHAT STATUS LINES COMMAND...: LINES on standard error, none on standard output
  local what=$1 status=$2 lines=$3
  shift 3
  local before after listing=(find . -path ./out -prune -o -path ./err -prune -o -print)
  before=$(cd "$PH_WORK" && "${listing[@]}" | sort)
  "$@" >"$PH_WORK/out" 2>"$PH_WORK/err"
  local got=$?
  after=$(cd "$PH_WORK" && "${listing[@]}" | sort)
  [[ $got == "$status" ]] || ph_fail "$what: exit status $got, not $status ($(cat "$PH_WORK/err"))"
  [[ $(wc -l <"$PH_WORK/err") == "$lines" && ! -s $PH_WORK/out ]] || ph_fail "$what: not $lines line(s): $(cat "$PH_WORK/out" "$PH_WORK/err")"
  [[ $before == "$after" ]] || ph_fail "$what: left files behind: $(diff <(echo "$before") <(echo "$after"))"
}
check_refused "a missing chapter" 1 1 "$PH_BIN" --export-epub "$PH_WORK/x.epub" "$broken"
grep -qiF "search.txt: No such file or directory" "$PH_WORK/err" || ph_fail "missing chapter: $(cat "$PH_WORK/err")"
check_refused "no book" 1 1 "$PH_BIN" --export-html "$PH_WORK/site" "$PH_WORK/locked"
check_refused "an unwritable directory" 1 1 "${as_other_user[@]}" "$PH_BIN" --export-epub "$PH_WORK/locked/x.epub" "$sample"
grep -qF "Permission denied" "$PH_WORK/err" || ph_fail "unwritable: $(cat "$PH_WORK/err")"
check_refused "an unwritable site" 1 1 "${as_other_user[@]}" "$PH_BIN" --export-html "$PH_WORK/locked/site" "$sample"
check_refused "a full disk" 1 1 bash -c 'ulimit -f 64; exec "$@"' - "$PH_BIN" --export-epub "$PH_WORK/big.epub" "$sample"
grep -qF "File too large" "$PH_WORK/err" || ph_fail "full disk: $(cat "$PH_WORK/err")"
check_refused "an EPUB that exists" 2 1 "$PH_BIN" --export-epub "$PH_WORK/sample.epub" "$sample"
check_refused "no OUT" 2 2 "$PH_BIN" --export-epub
check_refused "two books" 2 1 "$PH_BIN" --export-html "$PH_WORK/s" "$sample" "$sample"
check_refused "a bad option" 2 2 "$PH_BIN" --export-html "$PH_WORK/s" --frobnicate "$sample"
"$PH_BIN" --export-epub "$PH_WORK/sample.epub" --force "$sample" >/dev/null 2>&1 || ph_fail "--force does not replace"
ph_pass
