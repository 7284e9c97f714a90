#!/usr/bin/env bash
# Archives that cannot give what the book asks for: a zip bomb (one that
# tells its size, one that lies about it), an encrypted chapter, a chapter
# that is a symlink or a directory, a missing chapter each get the chapter
# report and the menu comes back; the reason a chapter could not be unpacked
# is told on standard error at the end. A damaged archive, one without
# BOOK.CFG, one whose BOOK.CFG is damaged or encrypted and one with two top
# folders get the missing-BOOK.CFG report and end as a directory without it
# does, with a line on standard error that names the archive and the reason.
# None of them crashes, hangs or leaves anything in $TMPDIR.
set -uo pipefail
source "$PAGEHAVEN_SOURCE/tests/e2e/lib.sh"
source "$PAGEHAVEN_SOURCE/tests/e2e/shell_helpers.sh"

tmp=$PH_WORK/tmp
mkdir -p "$tmp"

run_archive() {  # run_archive ARCHIVE
  rm -f "$PH_STATUS_FILE"
  ph_start -d "$PH_WORK" -- env TMPDIR="$tmp" sh -c '"$1" "$2"; s=$?; echo $s > "$3.tmp"; mv "$3.tmp" "$3"; exit $s' \
    pagehaven "$PH_BIN" "$1" "$PH_STATUS_FILE"
}
bar_on() { ph_capture -e | grep -F "$1" | grep -qF $'\e[30m\e[47m'; }
no_files_left() { [[ -z $(ls -A "$tmp") ]] || ph_fail "$1: files left in TMPDIR: $(ls -A "$tmp")"; }

# The chapter report for entry N of the menu, then the menu again.
expect_chapter_report() {  # ARCHIVE ENTRY_NAME FILE_NAME ENTRIES_ABOVE...
  local archive=$1
  run_archive "$archive"
  local name=$2 file=$3 above
  shift 3
  for above in "$@"; do
    ph_wait_for bar_on "$above" || ph_fail "$archive: bar not on $above"
    ph_keys Down
  done
  ph_wait_for bar_on "$name" || ph_fail "$archive: bar not on $name"
  ph_keys Enter
  ph_wait_text "CANNOT READ FILE: $file" || ph_fail "$archive: no report for $file"
  ph_has_text "Perhaps it is missing or misplaced." || ph_fail "$archive: report incomplete"
  ph_keys x
  ph_wait_for bar_on "$name" || ph_fail "$archive: menu not back after the report"
  ph_keys Escape
  ph_wait_exit || ph_fail "$archive: still running after Esc"
  [[ $PH_STATUS == 0 ]] || ph_fail "$archive: exit status $PH_STATUS"
  if [[ -n ${REASON:-} ]]; then
    ph_wait_for eval 'ph_capture_all -J | grep -qxF "$REASON"' || ph_fail "$archive: no line '$REASON'"
  fi
  no_files_left "$archive"
}

python3 "$PH_SOURCE/tests/e2e/make_zip_bomb.py" "$PH_WORK/bomb.zip" || ph_fail "cannot make the zip bomb"
REASON="pagehaven: BOMB.TXT: 5120.0 MiB, more than the limit of 4096.0 MiB; not extracted" \
  expect_chapter_report "$PH_WORK/bomb.zip" "The bomb" BOMB.TXT
python3 "$PH_SOURCE/tests/e2e/make_zip_bomb.py" "$PH_WORK/liar.zip" 100000 || ph_fail "cannot make the lying zip bomb"
REASON="pagehaven: BOMB.TXT: larger than its header says; not extracted" \
  expect_chapter_report "$PH_WORK/liar.zip" "The bomb" BOMB.TXT

# Chapters that are a symlink (to a real chapter, and to a file outside),
# a directory, and a name the archive lacks.
links=$PH_WORK/links
mkdir -p "$links/DIR.TXT"
printf 'Links\r\n\r\n\r\n\r\n\r\nLinked\r\nOutside\r\nFolder\r\nAbsent\r\nReal\r\n' >"$links/BOOK.CFG"
for i in $(seq 40); do printf '\r\n' >>"$links/BOOK.CFG"; done
printf 'LINK.TXT\r\nPASSWD.TXT\r\nDIR.TXT\r\nABSENT.TXT\r\nREAL.TXT\r\n' >>"$links/BOOK.CFG"
printf 'real chapter\r\n' >"$links/REAL.TXT"
ln -s REAL.TXT "$links/LINK.TXT"
ln -s /etc/passwd "$links/PASSWD.TXT"
(cd "$links" && zip -q -y -r "$PH_WORK/links.zip" .)
expect_chapter_report "$PH_WORK/links.zip" "Linked" LINK.TXT
expect_chapter_report "$PH_WORK/links.zip" "Outside" PASSWD.TXT Linked
expect_chapter_report "$PH_WORK/links.zip" "Folder" DIR.TXT Linked Outside
expect_chapter_report "$PH_WORK/links.zip" "Absent" ABSENT.TXT Linked Outside Folder
# An encrypted chapter.
locked=$PH_WORK/locked
mkdir -p "$locked"
cp "$links/BOOK.CFG" "$locked/"
printf 'secret\r\n' >"$locked/LINK.TXT"
(cd "$locked" && zip -q "$PH_WORK/locked.zip" BOOK.CFG && zip -q -P secret "$PH_WORK/locked.zip" LINK.TXT)
REASON="pagehaven: LINK.TXT: encrypted; not extracted" expect_chapter_report "$PH_WORK/locked.zip" "Linked" LINK.TXT

# The real chapter beside them opens.
run_archive "$PH_WORK/links.zip"
for above in Linked Outside Folder Absent; do
  ph_wait_for bar_on "$above" || ph_fail "links.zip: bar not on $above"
  ph_keys Down
done
ph_wait_for bar_on Real || ph_fail "links.zip: bar not on Real"
ph_keys Enter
ph_wait_text "real chapter" || ph_fail "links.zip: the regular chapter does not open"

# No BOOK.CFG: as in a directory without one, the report, a key, the end.
mkdir -p "$PH_WORK/empty-dir"
ph_run_book "$PH_WORK/empty-dir"
ph_wait_text "Cannot find BOOK.CFG, an essential file." || ph_fail "directory: no report"
ph_keys x
ph_wait_exit || ph_fail "directory: still running"
directory_status=$PH_STATUS

printf 'just a chapter\r\n' >"$PH_WORK/CH1.TXT"
(cd "$PH_WORK" && zip -q bookless.zip CH1.TXT)
# Cut inside the data of its first member, BOOK.CFG: that header is whole,
# so it is still taken for an archive.
python3 -c 'import sys; d = open(sys.argv[1], "rb").read(); open(sys.argv[2], "wb").write(d[:d.index(b"PK\3\4", 4) - 8])' \
  "$PH_WORK/links.zip" "$PH_WORK/damaged.zip"
mkdir -p "$PH_WORK/tops/a" "$PH_WORK/tops/b"
cp "$links/BOOK.CFG" "$PH_WORK/tops/a/"
cp "$links/BOOK.CFG" "$PH_WORK/tops/b/"
(cd "$PH_WORK/tops" && zip -q -r "$PH_WORK/two-tops.zip" a b)
(cd "$links" && zip -q -P secret "$PH_WORK/locked-config.zip" BOOK.CFG REAL.TXT)
# archive and the line that names it on standard error (a pattern)
configless=(
  "bookless.zip|pagehaven: no BOOK.CFG in $PH_WORK/bookless.zip"
  "damaged.zip|pagehaven: $PH_WORK/damaged.zip: BOOK.CFG: damaged (.*); not extracted"
  "two-tops.zip|pagehaven: $PH_WORK/two-tops.zip: BOOK.CFG in 2 top folders (a/, b/), so no one book to read"
  "locked-config.zip|pagehaven: $PH_WORK/locked-config.zip: BOOK.CFG: encrypted; not extracted"
)
for row in "${configless[@]}"; do
  archive=${row%%|*} line=${row#*|}
  run_archive "$PH_WORK/$archive"
  ph_wait_text "Cannot find BOOK.CFG, an essential file." || ph_fail "$archive: no report"
  ph_keys x
  ph_wait_exit || ph_fail "$archive: still running after the report"
  [[ $PH_STATUS == "$directory_status" ]] || ph_fail "$archive: exit status $PH_STATUS, not $directory_status"
  # The line left on the terminal names the archive, not the directory the
  # reader was in, and says what is wrong.
  ph_wait_for eval 'ph_capture_all -J | grep -qx "$line"' || ph_fail "$archive: no line '$line'"
  no_files_left "$archive"
done
ph_pass
