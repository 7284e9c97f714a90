#!/usr/bin/env bash
# A chapter that takes seconds to reach in a compressed archive: after a
# moment row 25 says that it is being unpacked and that Esc stops it; Esc
# brings the menu back at once, without a report, and the chapter opens
# when asked again. SIGINT (Ctrl-Break) also ends a long unpacking.
set -uo pipefail
source "$PAGEHAVEN_SOURCE/tests/e2e/lib.sh"
source "$PAGEHAVEN_SOURCE/tests/e2e/shell_helpers.sh"

tmp=$PH_WORK/tmp
mkdir -p "$tmp"
python3 "$PH_SOURCE/tests/e2e/make_slow_tar_bz2.py" "$PH_WORK/slow.tar.bz2" 1024 || ph_fail "cannot make the archive"
bar_on() { ph_capture -e | grep -F "$1" | grep -qF $'\e[30m\e[47m'; }

rm -f "$PH_STATUS_FILE"
ph_start -d "$PH_WORK" -- env TMPDIR="$tmp" sh -c '"$1" "$2"; s=$?; echo $s > "$3.tmp"; mv "$3.tmp" "$3"; exit $s' \
  pagehaven "$PH_BIN" "$PH_WORK/slow.tar.bz2" "$PH_STATUS_FILE"
ph_wait_for bar_on Big || ph_fail "menu not shown"
ph_keys Enter
ph_wait_text "Unpacking BIG.TXT, please wait" || ph_fail "no notice while the chapter is unpacked"
ph_has_text "[Esc] to stop" || ph_fail "the notice does not say how to stop"
ph_keys Escape
ph_wait_for eval '! ph_has_text "Unpacking BIG.TXT"' || ph_fail "the notice stays after Esc"
ph_has_text "CANNOT READ FILE" && ph_fail "a stopped unpacking is reported as a failure"
bar_on Big || ph_fail "the menu is not back after Esc"
# Asked again, the chapter is unpacked and shown.
ph_keys Enter
ph_wait_text "line 0 of the big chapter" || ph_fail "the chapter does not open when asked again"
ph_keys Escape
ph_wait_for bar_on Big || ph_fail "menu not back after the chapter"
ph_keys Escape
ph_wait_exit || ph_fail "still running after Esc"
[[ $PH_STATUS == 0 ]] || ph_fail "exit status $PH_STATUS"
[[ -z $(ls -A "$tmp") ]] || ph_fail "files left in TMPDIR: $(ls -A "$tmp")"

# Ctrl-Break while unpacking.
rm -f "$PH_STATUS_FILE"
ph_start -d "$PH_WORK" -- env TMPDIR="$tmp" sh -c '"$1" "$2"; s=$?; echo $s > "$3.tmp"; mv "$3.tmp" "$3"; exit $s' \
  pagehaven "$PH_BIN" "$PH_WORK/slow.tar.bz2" "$PH_STATUS_FILE"
ph_wait_for bar_on Big || ph_fail "menu not shown (second run)"
ph_keys Enter
ph_wait_text "Unpacking BIG.TXT, please wait" || ph_fail "no notice (second run)"
pid= pane=$(ph_format '#{pane_pid}')
for candidate in "$pane" $(pgrep -P "$pane") $(for child in $(pgrep -P "$pane"); do pgrep -P "$child"; done); do
  [[ $(readlink "/proc/$candidate/exe") == "$(readlink -f "$PH_BIN")" ]] && pid=$candidate
done
[[ -n $pid ]] || ph_fail "no program process"
kill -INT "$pid"
ph_wait_exit || ph_fail "SIGINT does not end a long unpacking"
[[ $PH_STATUS == 255 ]] || ph_fail "exit status $PH_STATUS after SIGINT, not 255"
ph_pass
