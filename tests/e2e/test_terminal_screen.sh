# The cell screen on the terminal: glyphs, colours, the cursor, and terminals
# of other sizes, checked on the probe's sample rows.
source "$(dirname "$0")/lib.sh"

# Reads `capture-pane -e` output and prints one line per cell:
#   ROW COLUMN FG BG FLAGS CHAR
# FG and BG are ANSI colour numbers 0-15 or "d" (the default); FLAGS is
# bold, blink and reverse as three 0/1 digits. The colour state carries on
# from line to line, as in tmux's output.
cell_styles() {
  local fg=d bg=d bold=0 blink=0 reverse=0 row=0 line i col ch rest params p
  while IFS= read -r line; do
    row=$((row + 1))
    col=0
    i=0
    while ((i < ${#line})); do
      ch=${line:i:1}
      if [[ $ch == $'\e' ]]; then
        rest=${line:i+2}
        params=${rest%%m*}
        i=$((i + 3 + ${#params}))
        local -a codes
        IFS=';' read -ra codes <<<"${params:-0}"
        local k=0
        while ((k < ${#codes[@]})); do
          p=${codes[k]}
          case $p in
            0 | '') fg=d bg=d bold=0 blink=0 reverse=0 ;;
            1) bold=1 ;;
            22) bold=0 ;;
            5) blink=1 ;;
            25) blink=0 ;;
            7) reverse=1 ;;
            27) reverse=0 ;;
            3[0-7]) fg=$((p - 30)) ;;
            9[0-7]) fg=$((p - 90 + 8)) ;;
            39) fg=d ;;
            4[0-7]) bg=$((p - 40)) ;;
            10[0-7]) bg=$((p - 100 + 8)) ;;
            49) bg=d ;;
            38) fg=${codes[k + 2]}; k=$((k + 2)) ;;
            48) bg=${codes[k + 2]}; k=$((k + 2)) ;;
          esac
          k=$((k + 1))
        done
        continue
      fi
      i=$((i + 1))
      [[ $ch == $'\x0e' || $ch == $'\x0f' ]] && continue  # line-drawing set on / off
      col=$((col + 1))
      echo "$row $col $fg $bg $bold$blink$reverse $ch"
    done
  done
}

# The style of one cell: "FG BG FLAGS".
style_at() { awk -v r="$2" -v c="$3" '$1 == r && $2 == c { print $3, $4, $5; exit }' <<<"$1"; }

start_probe() {
  ph_start -t "$1" -l "$2" -- "$PH_PROBE"
  ph_wait_text "probe pid" || ph_fail "probe did not start under $1 $2"
}

# ---- Glyphs ---------------------------------------------------------------
start_probe tmux-256color C.UTF-8
[[ $(ph_row 2) == "A:☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼⌂" ]] || ph_fail "control-range glyphs: $(ph_row 2)"
[[ $(ph_row 3) == "B:░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀" ]] || ph_fail "line glyphs: $(ph_row 3)"
# The bottom-right cell is drawn without scrolling the screen.
[[ $(ph_capture -N | sed -n 25p) == "$(printf '%79sZ' '')" ]] || ph_fail "bottom-right cell"
[[ $(ph_row 1) == *"mono 0 mouse 1" ]] || ph_fail "colour terminal with a mouse expected: $(ph_row 1)"

# Without a Unicode locale: the terminal's line-drawing set (between SO and
# SI, VT100 letters) for lines, shades and the full block; ASCII otherwise.
start_probe tmux-256color C
plain_rows=$(ph_capture -e | sed -n 2,3p | sed 's/\x1b\[[0-9;]*m//g')
want_rows="A:oo****"$'\x0e~\x0f'"#o#oodd*"$'\x0e+,\x0f'"|!PS_|"$'\x0e-.+,\x0f'"L-^v^"$'\n'
want_rows+="B:"$'\x0e'"aaaxuuukkuxkjjjkmvwtqnttmlvwtqnvvwwmmllnnjl0"$'\x0f'"####"
[[ $plain_rows == "$want_rows" ]] || ph_fail "glyphs without Unicode: $(cat -v <<<"$plain_rows")"

# ---- Colours --------------------------------------------------------------
# PC colour n -> ANSI colour: the PC counts blue, green, cyan, red ...
pc_to_ansi=(0 4 2 6 1 5 3 7)
check_colours() {  # TERM depth
  local term=$1 depth=$2 cells fore back want got
  start_probe "$term" C.UTF-8
  cells=$(ph_capture -e | cell_styles)
  for fore in $(seq 0 15); do  # row 4: foreground n on black
    local base=${pc_to_ansi[fore & 7]} bright=$((fore >> 3))
    case $depth in
      16) want="$((base + 8 * bright)) 0 000" ;;
      8) want="$base 0 ${bright}00" ;;
      mono) want="d d ${bright}00" ;;
    esac
    got=$(style_at "$cells" 4 $((3 + fore)))
    [[ $got == "$want" ]] || ph_fail "$term: foreground $fore is '$got', want '$want'"
  done
  for back in $(seq 0 7); do  # row 5: bright white on background n
    case $depth in
      16) want="15 ${pc_to_ansi[back]} 000" ;;
      8) want="7 ${pc_to_ansi[back]} 100" ;;
      mono) want="d d 100" ;;
    esac
    got=$(style_at "$cells" 5 $((3 + back)))
    [[ $got == "$want" ]] || ph_fail "$term: background $back is '$got', want '$want'"
  done
  # Row 6: blinking bright yellow on blue; black on light grey.
  case $depth in
    16) want="11 4 010|0 7 000" ;;
    8) want="3 4 110|0 7 000" ;;
    mono) want="d d 110|d d 001" ;;
  esac
  got="$(style_at "$cells" 6 3)|$(style_at "$cells" 6 4)"
  [[ $got == "$want" ]] || ph_fail "$term: blink and bar cells are '$got', want '$want'"
  [[ $(ph_row 1) == *"mono $([[ $depth == mono ]] && echo 1 || echo 0) "* ]] || ph_fail "$term: $(ph_row 1)"
}
check_colours tmux-256color 16
check_colours screen 8
check_colours vt100 mono

# ---- Cursor ---------------------------------------------------------------
start_probe tmux-256color C.UTF-8
ph_keys a
[[ $(ph_probe_event 1) == "key 97" ]] || ph_fail "first key"
# The cursor follows the console's: below the first log line (row 9).
ph_wait_for eval '[[ $(ph_format "#{cursor_flag} #{cursor_x} #{cursor_y}") == "1 0 8" ]]' ||
  ph_fail "cursor: $(ph_format '#{cursor_flag} #{cursor_x} #{cursor_y}')"
ph_keys h  # parks the cursor below the screen
ph_wait_for eval '[[ $(ph_format "#{cursor_flag}") == 0 ]]' || ph_fail "parked cursor still shown"
ph_keys a
[[ $(ph_probe_event 3) == "key 97" ]] || ph_fail "third key"
ph_wait_for eval '[[ $(ph_format "#{cursor_flag}") == 1 ]]' || ph_fail "cursor not shown again"

# ---- Terminal size --------------------------------------------------------
screen_before=$(ph_capture)
for size in "60 20" "79 25" "80 23"; do
  set -- $size
  ph_resize "$1" "$2"
  ph_wait_text "PageHaven needs an 80 x 24 terminal; this one is $1 x $2." || ph_fail "no notice at $1 x $2"
  [[ $(ph_capture | grep -c .) == 1 ]] || ph_fail "more than the notice at $1 x $2"
done
# Keys typed meanwhile still reach the program; the screen comes back whole.
ph_keys a
ph_resize 80 25
[[ $(ph_probe_event 4) == "key 97" ]] || ph_fail "key typed while too small"
screen_after=$(ph_capture)
[[ $(sed -n 1,6p <<<"$screen_after") == "$(sed -n 1,6p <<<"$screen_before")" ]] || ph_fail "samples not back"
# (Writing from the parked cursor started at the window's last row, so the
# first two lines have scrolled away.)
[[ $(grep '^#' <<<"$screen_after") == "$(printf '#3 key 97\n#4 key 97')" ]] || ph_fail "log not back"
[[ $(sed -n 25p <<<"$screen_after") == "$(sed -n 25p <<<"$screen_before")" ]] || ph_fail "row 25 not back"
# A larger terminal shows the screen at its top left, the rest blank.
ph_resize 100 30
ph_wait_for eval '[[ $(ph_format "#{window_width}x#{window_height}") == 100x30 ]]' || ph_fail "resize to 100 x 30"
ph_wait_for eval '[[ $(ph_capture -N | sed -n 25p) == "$(printf "%79sZ%20s" "" "")" ]]' || ph_fail "row 25 at 100 x 30"
[[ $(ph_capture | sed -n 1,24p) == "$(sed -n 1,24p <<<"$screen_after")" ]] || ph_fail "rows 1-24 at 100 x 30"
[[ -z $(ph_capture | sed -n 26,30p | tr -d ' \n') ]] || ph_fail "rows below the screen not blank"

# Sizes exported in the environment do not pin the screen size.
ph_start -- env LINES=25 COLUMNS=80 "$PH_PROBE"
ph_wait_text "probe pid" || ph_fail "probe did not start with LINES and COLUMNS set"
ph_resize 70 22
ph_wait_text "PageHaven needs an 80 x 24 terminal; this one is 70 x 22." || ph_fail "exported size pinned the screen"

ph_pass
