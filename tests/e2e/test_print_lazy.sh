#!/usr/bin/env bash
# libcups is loaded when the reader first prints, not at start-up: the
# program does not link it, and where the library found is unusable the
# print fails with a box that says so and the viewer goes on.
set -uo pipefail
source "$PAGEHAVEN_SOURCE/tests/e2e/lib.sh"

ldd "$PH_BIN" | grep -q libcups && ph_fail "pagehaven is linked with libcups"

# A library of that name without any of its functions, found first.
fake=$PH_WORK/lib
mkdir -p "$fake"
printf 'int pagehaven_test_nothing;\n' | c++ -shared -fPIC -x c++ - -o "$fake/libcups.so.2" ||
  ph_fail "cannot build the stand-in library"

book=$PH_WORK/book
ph_silent_book "$book" "Printing test" "The only chapter:chapter.txt"
printf 'First line\r\nSecond line\r\n' >"$book/chapter.txt"

ph_start -d "$book" -- env LD_LIBRARY_PATH="$fake" "$PH_BIN"
ph_wait_text "QUIT" || ph_fail "the chapter menu did not appear"
ph_keys Enter
ph_wait_text "First line" || ph_fail "the chapter was not shown"
ph_keys p
ph_wait_text "Do you want a paper copy?" || ph_fail "no print question"
ph_keys y
ph_wait_text "Printing failed: the CUPS library libcups.so.2 lacks httpConnect2" ||
  ph_fail "no failure box: $(ph_capture)"
ph_keys Space
ph_wait_gone "Printing failed" || ph_fail "the box did not close"
ph_has_text "First line" || ph_fail "the viewer did not go on"
ph_keys Escape
ph_wait_text "QUIT" || ph_fail "the viewer did not return to the menu"
sleep 0.3  # keys typed before the menu waits are dropped
ph_keys Escape
ph_wait_dead || ph_fail "the program did not end"
[[ $(ph_exit_status) == 0 ]] || ph_fail "exit status $(ph_exit_status)"
ph_pass
