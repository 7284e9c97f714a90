#!/usr/bin/env bash
# Checks the include rule of the source folders. Every quoted include names
# its folder ("text/text_file.h", never "text_file.h"); only the program's own
# files at the root of src/ include each other by bare name. Each folder may
# include the folders listed for it in ALLOWED below, and nothing else:
#
#   core <- text <- devices/*            (each device folder: itself, the
#                                         shared loader devices/, text, core;
#                                         the terminal's console also owns
#                                         the speaker)
#   core <- toolkit <- viewer <- shell   (viewer and shell also over text)
#   booktools over text and core alone
#   the program (src/*.cpp, src/*.h), the e2e probes, the fuzz targets and
#   the benchmarks over everything
#
# Tests follow the folder they test (tests/devices also plays cues through the
# toolkit); tests/support sits on core and text, its whole-program rig
# (support/program_rig.h) with the shell.
#
# System libraries' headers are included only by their device folder (and the
# device tests): terminfo and gpm by devices/terminal, ALSA by devices/speaker,
# CUPS by devices/printer, libarchive and libxml2 by devices/archive, the
# dynamic loader by devices/ alone.
#
# Usage: check-layers.sh [SOURCE_DIR]. Prints each broken include and exits 1.
set -u
cd "${1:-$(dirname "$0")/..}" || exit 2

DEVICES="devices/terminal devices/speaker devices/printer devices/archive devices"
BELOW_SHELL="viewer toolkit text core"
declare -A ALLOWED=(
  [core]="core"
  [text]="text core"
  [devices/terminal]="devices/terminal devices/speaker devices text core"  # its console sounds the speaker
  [devices/speaker]="devices/speaker devices text core"
  [devices/printer]="devices/printer devices text core"
  [devices/archive]="devices/archive devices text core"
  [devices]="devices text core"
  [toolkit]="toolkit core"
  [viewer]="viewer toolkit text core"
  [shell]="shell $BELOW_SHELL"
  [booktools]="booktools text core"
  [program]="program shell $BELOW_SHELL booktools $DEVICES support support/rig fuzz bench"
  [tests/core]="core support"
  [tests/text]="text core support"
  [tests/devices]="$DEVICES toolkit text core support"
  [tests/toolkit]="toolkit core support"
  [tests/viewer]="viewer toolkit text core support"
  [tests/shell]="shell $BELOW_SHELL support support/rig"
  [tests/booktools]="booktools text core support"
  [support]="support text core"
  [support/rig]="support/rig support shell $BELOW_SHELL"
)
failures=0

fail() {
  echo "$1:$2: $3"
  failures=$((failures + 1))
}

# The folder whose rules a file follows.
folder_of_file() {
  case $1 in
    src/*/*/*) local rest=${1#src/}; echo "${rest%/*}" ;;
    src/*/*) local rest=${1#src/}; echo "${rest%%/*}" ;;
    src/*) echo program ;;
    tests/fuzz/* | tests/e2e/* | bench/*) echo program ;;
    tests/support/program_rig.h) echo support/rig ;;
    tests/support/*) echo support ;;
    tests/*/*) local rest=${1#tests/}; echo "tests/${rest%%/*}" ;;
  esac
}

# The folder a quoted include names; empty when it names none.
folder_of_include() {
  case $1 in
    support/program_rig.h) echo support/rig ;;
    devices/*/*) local rest=${1#devices/}; echo "devices/${rest%%/*}" ;;
    */*) echo "${1%%/*}" ;;
  esac
}

allows() {
  local word
  for word in ${ALLOWED[$1]}; do
    [[ $word == "$2" ]] && return 0
  done
  return 1
}

check_quoted() {
  local file=$1 line=$2 header=$3 own=$4
  local folder
  folder=$(folder_of_include "$header")
  if [[ -z $folder ]]; then
    if [[ $own == program && $file == src/* && -f src/$header ]]; then
      return
    fi
    fail "$file" "$line" "includes \"$header\" without its folder: write \"<folder>/$header\""
    return
  fi
  # A test's own helpers sit in its folder of tests/ ("viewer/viewer_rig.h").
  [[ $own == tests/* && $folder == "${own#tests/}" ]] && return
  if ! allows "$own" "$folder"; then
    fail "$file" "$line" "includes \"$header\" ($folder) from $own, which may include only: ${ALLOWED[$own]}"
  fi
}

# Which device folder may include a system library's header; empty for any
# other header.
device_of_system_header() {
  case $1 in
    curses.h | ncurses*.h | ncursesw/* | term.h | gpm.h) echo devices/terminal ;;
    alsa/*) echo devices/speaker ;;
    cups/*) echo devices/printer ;;
    archive.h | archive_entry.h | libxml/*) echo devices/archive ;;
    dlfcn.h) echo devices ;;
  esac
}

check_system() {
  local file=$1 line=$2 header=$3
  local device
  device=$(device_of_system_header "$header")
  [[ -z $device || $file == tests/devices/* || $file == src/$device/* ]] && return
  fail "$file" "$line" "includes <$header> outside src/$device"
}

while IFS= read -r file; do
  own=$(folder_of_file "$file")
  if [[ -z $own || -z ${ALLOWED[$own]+x} ]]; then
    fail "$file" 1 "is in no known folder: add it to ALLOWED in scripts/check-layers.sh"
    continue
  fi
  while IFS=: read -r line text; do
    if [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
      check_quoted "$file" "$line" "${BASH_REMATCH[1]}" "$own"
    elif [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
      check_system "$file" "$line" "${BASH_REMATCH[1]}"
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include' "$file")
done < <(find src tests bench -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.inc' \) | sort)

if ((failures > 0)); then
  echo "$failures include(s) break the layer rule"
  exit 1
fi
echo "layer rule holds"
