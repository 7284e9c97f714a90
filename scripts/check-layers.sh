#!/usr/bin/env bash
# Checks the include rule of the layers: platform, toolkit, viewer, shell,
# then src/main.cpp, each including only its own layer and those below;
# booktools over the platform core alone. Tests follow the layer they test;
# the layer-free support in tests/support includes the platform alone, and
# its whole-program rig (support/program_rig.h) sits with the shell.
#
# The device backends (src/platform/terminal*, speaker*, cups_printer*,
# archive_*) are the only files that include the headers of ncurses, ALSA,
# CUPS or libarchive, and only the program's entry, the device tests, the
# end-to-end probes, the fuzz targets and the benchmarks include theirs.
#
# Usage: check-layers.sh [SOURCE_DIR]. Prints each broken include and exits 1.
set -u
cd "${1:-$(dirname "$0")/..}" || exit 2

declare -A RANK=([platform]=0 [booktools]=1 [toolkit]=1 [viewer]=2 [shell]=3 [main]=4)
failures=0

fail() {
  echo "$1:$2: $3"
  failures=$((failures + 1))
}

is_device_source() {
  [[ $1 =~ ^src/platform/(terminal|speaker|cups_printer|archive_) ]]
}

# The layer a file belongs to.
layer_of_file() {
  case $1 in
    src/main.cpp | tests/fuzz/* | tests/e2e/* | bench/*) echo main ;;
    src/platform/* | tests/platform/*) echo platform ;;
    tests/devices/*) echo toolkit ;;  # the cues are played through the toolkit
    tests/support/program_rig.h) echo shell ;;
    tests/support/*) echo platform ;;
    src/*/* | tests/*/*) local rest=${1#*/}; echo "${rest%%/*}" ;;
  esac
}

# The layer of a quoted include ("layer/file.h"); empty for a file beside it.
layer_of_include() {
  case $1 in
    support/program_rig.h) echo shell ;;
    support/*) echo platform ;;
    fuzz/*) echo main ;;  # the fuzzers' own models and checks
    */*) echo "${1%%/*}" ;;
  esac
}

# Who may include a device backend's own header.
may_include_device_header() {
  is_device_source "$1" || [[ $1 == src/main.cpp || $1 == tests/devices/* || $1 == tests/e2e/* || $1 == tests/fuzz/* || $1 == bench/* ]]
}

check_quoted() {
  local file=$1 line=$2 header=$3 own=$4
  local layer
  layer=$(layer_of_include "$header")
  [[ -z $layer ]] && return
  if [[ -z ${RANK[$layer]+x} ]]; then
    fail "$file" "$line" "includes \"$header\" from no known layer"
    return
  fi
  if [[ $header =~ ^platform/(terminal|speaker|cups_printer|archive_) ]] && ! may_include_device_header "$file"; then
    fail "$file" "$line" "includes the device header \"$header\": only the device backends, src/main.cpp, tests/devices, tests/e2e and bench may (their tests go in tests/devices)"
  fi
  if [[ $own == booktools && $layer != platform && $layer != booktools ]]; then
    fail "$file" "$line" "includes \"$header\" ($layer): booktools sits on the platform alone"
  elif [[ $layer == booktools && $own != booktools && $own != main ]]; then
    fail "$file" "$line" "includes \"$header\" (booktools) from the $own layer"
  elif ((RANK[$layer] > RANK[$own])); then
    fail "$file" "$line" "includes \"$header\" ($layer) from the $own layer below it"
  fi
}

check_system() {
  local file=$1 line=$2 header=$3
  case $header in
    curses.h | ncurses*.h | ncursesw/* | term.h | alsa/* | cups/*)
      if ! [[ $file =~ ^src/platform/(terminal|speaker|cups_printer) || $file == tests/devices/* ]]; then
        fail "$file" "$line" "includes <$header> outside the terminal, speaker and printer backends"
      fi ;;
    archive.h | archive_entry.h)
      if ! [[ $file =~ ^src/platform/archive_ ]]; then
        fail "$file" "$line" "includes <$header> outside src/platform/archive_*"
      fi ;;
  esac
}

while IFS= read -r file; do
  own=$(layer_of_file "$file")
  [[ -z $own ]] && continue
  while IFS=: read -r line text; do
    if [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
      check_quoted "$file" "$line" "${BASH_REMATCH[1]}" "$own"
    elif [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
      check_system "$file" "$line" "${BASH_REMATCH[1]}"
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include' "$file")
done < <(find src tests bench -type f \( -name '*.h' -o -name '*.cpp' \) | sort)

if ((failures > 0)); then
  echo "$failures include(s) break the layer rule"
  exit 1
fi
echo "layer rule holds"
