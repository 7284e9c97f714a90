#!/usr/bin/env bash
# --make-book and --check through the real binary, without a terminal: the
# help text, the round trip of the sample book's chapters, bad input of
# every kind (a clear message, a non-zero exit, nothing written), and an
# interrupted run that leaves no book behind.
set -uo pipefail
source "$PAGEHAVEN_SOURCE/tests/e2e/lib.sh"

[[ -x $PH_BIN ]] || ph_fail "no program at $PH_BIN"
run_plain() {
  "$PH_BIN" "$@" </dev/null >"$PH_WORK/out" 2>"$PH_WORK/err"
  status=$?
  out=$(cat "$PH_WORK/out")
  err=$(cat "$PH_WORK/err")
}

run_plain --help
[[ $status == 0 ]] || ph_fail "--help: status $status"
for text in "pagehaven --make-book DIR [--title TEXT]... [--no-sound] [--center] [--force] FILE..." \
  "pagehaven --check [DIR]" "code page 437" "CR LF"; do
  grep -qF -- "$text" <<<"$out" || ph_fail "--help does not tell: $text"
done

# Every chapter file of the sample book comes out byte for byte the same.
sample=$PH_SOURCE/examples/sample-book
run_plain --make-book "$PH_WORK/round-trip" "$sample"/*.TXT
[[ $status == 0 && -z $err ]] || ph_fail "round trip: status $status, report '$err'"
[[ $out == "wrote $PH_WORK/round-trip: 9 chapters; open it with: pagehaven $PH_WORK/round-trip" ]] ||
  ph_fail "round trip: last line '$out'"
for chapter in "$sample"/*.TXT; do
  cmp "$chapter" "$PH_WORK/round-trip/$(basename "$chapter")" >&2 || ph_fail "$(basename "$chapter") changed"
done
run_plain --check "$PH_WORK/round-trip"
[[ $status == 0 && $out == "$PH_WORK/round-trip: 9 chapters, 0 errors, 0 warnings" ]] || ph_fail "check of the round trip: $out"

# Bad input: each gets a one-line message (a wrong command line also the
# usage line) and a non-zero exit, and no DIR.
good=$PH_WORK/good.txt
printf 'Good\n' >"$good"
mkdir "$PH_WORK/a-directory"
printf 'PK\003\004\000\000binary' >"$PH_WORK/binary.zip"
truncate -s 1G "$PH_WORK/huge.img"
many=()
for _ in $(seq 46); do many+=("$good"); done
expect_refused() {  # NAME STATUS LINES MESSAGE-START ARGS...
  local name=$1 want=$2 lines=$3 message=$4
  shift 4
  rm -rf "$PH_WORK/book"
  run_plain "$@"
  [[ $status == "$want" ]] || ph_fail "$name: status $status, stderr '$err'"
  [[ $err == "pagehaven: $message"* && $(wc -l <"$PH_WORK/err") == "$lines" ]] || ph_fail "$name: message '$err'"
  [[ $lines == 1 || $(tail -1 "$PH_WORK/err") == "usage: pagehaven $1"* ]] || ph_fail "$name: no usage line"
  [[ -z $out && ! -e $PH_WORK/book ]] || ph_fail "$name: something was written"
}
expect_refused "a missing FILE" 2 1 "$PH_WORK/missing.txt: No such file or directory" \
  --make-book "$PH_WORK/book" "$good" "$PH_WORK/missing.txt"
expect_refused "a directory as FILE" 2 1 "$PH_WORK/a-directory: is a directory" --make-book "$PH_WORK/book" "$PH_WORK/a-directory"
expect_refused "a binary file" 2 1 "$PH_WORK/binary.zip: is a binary file" --make-book "$PH_WORK/book" "$PH_WORK/binary.zip"
expect_refused "a 1 GiB file" 2 1 "$PH_WORK/huge.img: is a binary file" --make-book "$PH_WORK/book" "$PH_WORK/huge.img"
expect_refused "46 FILEs" 2 1 "--make-book: 46 files given, but a book holds at most 45 chapters" \
  --make-book "$PH_WORK/book" "${many[@]}"
expect_refused "no FILE" 2 2 "--make-book: no FILE given" --make-book "$PH_WORK/book"
expect_refused "no DIR" 2 2 "--make-book: the first argument must be the book's DIR" --make-book --title x "$good"
expect_refused "an unknown option" 2 2 "--make-book: unknown option '--colour'" --make-book "$PH_WORK/book" --colour "$good"
expect_refused "a --title without TEXT" 2 2 "--make-book: --title needs a TEXT" --make-book "$PH_WORK/book" "$good" --title
expect_refused "DIR on a read-only place" 1 1 "cannot create /sys/pagehaven-book: " --make-book /sys/pagehaven-book "$good"
[[ ! -e /sys/pagehaven-book ]] || ph_fail "a DIR appeared on the read-only place"
expect_refused "--check on a missing DIR" 2 1 "--check: $PH_WORK/book: No such file or directory" --check "$PH_WORK/book"
expect_refused "--check with two DIRs" 2 2 "--check: only one DIR can be checked" --check "$PH_WORK" "$PH_WORK"
run_plain --check "$PH_WORK"
[[ $status == 1 && $out == *"BOOK.CFG: error: no BOOK.CFG in $PH_WORK"* ]] || ph_fail "--check without BOOK.CFG: $status '$out'"

# An interrupted run takes back what it wrote.
head -c 10M /dev/zero | tr '\0' 'a' | fold -w 60 >"$PH_WORK/big.txt"
big=()
for _ in $(seq 45); do big+=("$PH_WORK/big.txt"); done
rm -rf "$PH_WORK/book"
"$PH_BIN" --make-book "$PH_WORK/book" "${big[@]}" >"$PH_WORK/out" 2>"$PH_WORK/err" &
pid=$!
# Interrupted as soon as it has begun writing: the whole run takes well
# under a second on a fast machine.
ph_wait_for test -d "$PH_WORK/book" || ph_fail "the run never began writing"
kill -INT $pid
wait $pid
status=$?
[[ $status == 130 ]] || ph_fail "interrupted run: status $status, stderr '$(cat "$PH_WORK/err")'"
[[ $(cat "$PH_WORK/err") == "pagehaven: interrupted; no book written" ]] || ph_fail "interrupted: '$(cat "$PH_WORK/err")'"
[[ ! -e $PH_WORK/book ]] || ph_fail "an interrupted run left $(ls -A "$PH_WORK/book")"

# A run killed outright has had no chance to take anything back: its files
# had no names yet, so the directory is empty and a new run may use it.
"$PH_BIN" --make-book "$PH_WORK/book" "${big[@]}" >"$PH_WORK/out" 2>"$PH_WORK/err" &
pid=$!
ph_wait_for test -d "$PH_WORK/book" || ph_fail "the killed run never began writing"
sleep 0.05
kill -KILL $pid
wait $pid
[[ -z $(ls -A "$PH_WORK/book") ]] || ph_fail "a killed run left $(ls -A "$PH_WORK/book")"
run_plain --make-book "$PH_WORK/book" "$good"
[[ $status == 0 ]] || ph_fail "after a killed run: status $status, '$err'"
ph_pass
