#!/usr/bin/env bash
# The book tools and the command line through the real binary, where they
# once went wrong: names with control characters reach the terminal only
# quoted, a write error on standard output is an error, and a DIR that is a
# dangling link is named as one. One row per case.
set -uo pipefail
source "$PAGEHAVEN_SOURCE/tests/e2e/lib.sh"

[[ -x $PH_BIN ]] || ph_fail "no program at $PH_BIN"
esc=$'\033' bel=$'\a'
good=$PH_WORK/good.txt
printf 'Good\n' >"$good"
mkdir -p "$PH_WORK/book-$esc[31m"
ln -s "$PH_WORK/nowhere" "$PH_WORK/dangling"

# NAME | WANTED STATUS | STDOUT ON | TEXT THAT STDERR OR STDOUT MUST HOLD | ARGS...
# ("full": standard output is /dev/full). No row may put an ESC on either.
rows=(
  "a FILE with ESC|2|file|pagehaven: '$PH_WORK/x'\$'\\033''[2J.txt': No such file or directory|--make-book|$PH_WORK/new|$PH_WORK/x$esc[2J.txt"
  "a DIR with ESC, its closing line|0|file|wrote '$PH_WORK/made'\$'\\033''[1m': 1 chapter; open it with: pagehaven '$PH_WORK/made'\$'\\033''[1m'|--make-book|$PH_WORK/made$esc[1m|$good"
  "--check of a DIR with ESC|1|file|'$PH_WORK/book-'\$'\\033''[31m': 0 chapters, 1 error, 0 warnings|--check|$PH_WORK/book-$esc[31m"
  "the reader given a missing DIR with ESC|1|file|pagehaven: '$PH_WORK/gone'\$'\\033''[5m': No such file or directory|$PH_WORK/gone$esc[5m"
  "an unknown option with ESC|2|file|pagehaven: unknown option '--x'\$'\\033''[0m'|--x$esc[0m"
  "a --title with control characters|0|file|BOOK.CFG:1: title had 2 control characters, dropped: \"ab\"|--make-book|$PH_WORK/titled|--title|a$esc${bel}b|$good"
  "--help on a full disk|1|full|pagehaven: cannot write to standard output: No space left on device|--help"
  "--version on a full disk|1|full|pagehaven: cannot write to standard output: No space left on device|--version"
  "--check on a full disk|2|full|pagehaven: cannot write to standard output: No space left on device|--check|$PH_SOURCE/examples/sample-book"
  "--make-book on a full disk|1|full|pagehaven: cannot write to standard output: No space left on device|--make-book|$PH_WORK/full-book|$good"
  "--export-html on a full disk|1|full|pagehaven: cannot write to standard output: No space left on device|--export-html|$PH_WORK/full-site|$PH_SOURCE/examples/sample-book"
  "--make-book into a dangling link|2|file|pagehaven: $PH_WORK/dangling: is a symbolic link to $PH_WORK/nowhere, which does not exist|--make-book|$PH_WORK/dangling|$good"
)
for row in "${rows[@]}"; do
  IFS='|' read -r -a fields <<<"$row"
  name=${fields[0]} want=${fields[1]} stdout=${fields[2]} text=${fields[3]}
  args=("${fields[@]:4}")
  out_file=$PH_WORK/out
  [[ $stdout == full ]] && out_file=/dev/full
  "$PH_BIN" "${args[@]}" </dev/null >"$out_file" 2>"$PH_WORK/err"
  status=$?
  both=$(cat "$PH_WORK/err"; [[ $stdout == file ]] && cat "$PH_WORK/out")
  [[ $status == "$want" ]] || ph_fail "$name: status $status, not $want: '$both'"
  grep -qF -- "$text" <<<"$both" || ph_fail "$name: no '$text' in '$both'"
  [[ $both != *$esc* ]] || ph_fail "$name: an ESC reached the terminal: '$both'"
  rm -f "$PH_WORK/out"
done
# The made book is there although its closing line was lost.
[[ -f $PH_WORK/full-book/BOOK.CFG ]] || ph_fail "--make-book on a full disk: no book"

# A file size limit reached while writing fails the write: a message, exit
# 1, and nothing left (the signal would have ended the run silently).
head -c 200000 /dev/zero | tr '\0' 'x' | fold -w 70 >"$PH_WORK/long.txt"
(ulimit -f 64 && exec "$PH_BIN" --make-book "$PH_WORK/limited" "$PH_WORK/long.txt") </dev/null >"$PH_WORK/out" 2>"$PH_WORK/err"
status=$?
[[ $status == 1 ]] || ph_fail "a file size limit: status $status, '$(cat "$PH_WORK/err")'"
grep -qF "File too large" "$PH_WORK/err" || ph_fail "a file size limit: no reason in '$(cat "$PH_WORK/err")'"
[[ ! -e $PH_WORK/limited ]] || ph_fail "a file size limit left $(ls -A "$PH_WORK/limited")"
[[ -f $PH_WORK/full-site/index.html ]] || ph_fail "--export-html on a full disk: no site"
ph_pass
