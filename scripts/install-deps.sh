#!/usr/bin/env bash
# Installs the Debian packages that PageHaven needs, a group at a time:
#   scripts/install-deps.sh [GROUP...]   build (default): building and running;
#                                        test: everything `make test` runs;
#                                        fuzz: the libFuzzer builds
#   scripts/install-deps.sh PACKAGE...   just those packages (for targets outside `make test`)
#   scripts/install-deps.sh --list GROUP...  prints the packages of the groups, installs nothing
# Prints one line per part of a group that it installs, saying why; prints
# nothing and changes nothing when everything is present.
set -euo pipefail

# group | why | packages
table=(
  "build|building: the compiler, make, CMake and pkg-config|g++ make cmake pkg-config"
  "build|the terminal, sound, printing and archive libraries the program uses|libncurses-dev libasound2-dev libcups2-dev libarchive-dev"
  "build|the HTML and XML parser EPUBs are read with|libxml2-dev"
  "build|the Linux console's mouse: gpm's client library|libgpm-dev"
  "test|the unit tests: GoogleTest|libgtest-dev libgmock-dev"
  "test|the printing tests: a private CUPS spooler|cups-daemon cups-client"
  "test|the end-to-end tests of the program in tmux|tmux procps python3"
  "test|the mouse tests in a real xterm under Xvfb|xvfb xterm xdotool xfonts-base"
  "test|the archive tests and benchmarks: archivers and bc|libarchive-tools zip unzip bc"
  "test|the benchmarks side by side with less|less"
  "test|the lint of the manual page|mandoc"
  "test|the package test: CPack's tools and lintian|dpkg-dev file lintian"
  "test|the sources compiled with clang, as the fuzz targets are|clang"
  "test|the published sites in a real browser, and HTML 5 checked|chromium chromium-driver python3-selenium python3-pil tidy"
  "test|the published EPUBs checked|epubcheck"
  "test|the EPUB tests and benchmarks: EPUBs made by pandoc, parsed alone by xmllint|pandoc libxml2-utils"
  "fuzz|the libFuzzer builds: clang|clang"
)

is_group() { [[ $1 == build || $1 == test || $1 == fuzz ]]; }

missing_of() {  # PACKAGE... -> those not installed
  local p status
  for p in "$@"; do
    status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null || true)
    [[ $status == ii* ]] || printf '%s\n' "$p"
  done
}

list_only=false
if [[ ${1:-} == --list ]]; then
  list_only=true
  shift
fi
wanted=("$@")
((${#wanted[@]} > 0)) || wanted=(build)
declare -A chosen=()
missing=()
reasons=()
given=()
for word in "${wanted[@]}"; do
  if is_group "$word"; then chosen[$word]=1; else given+=("$word"); fi
done
# `test` builds and runs the program too.
[[ -n ${chosen[test]:-} || -n ${chosen[fuzz]:-} ]] && chosen[build]=1
declare -A taken=()
for row in "${table[@]}"; do
  IFS='|' read -r group why packages <<<"$row"
  [[ -n ${chosen[$group]:-} ]] || continue
  read -r -a list <<<"$packages"
  if $list_only; then
    printf '%s\n' "${list[@]}"
    continue
  fi
  mapfile -t absent < <(missing_of "${list[@]}")
  fresh=()
  for p in "${absent[@]}"; do [[ -n ${taken[$p]:-} ]] || { taken[$p]=1; fresh+=("$p"); }; done
  ((${#fresh[@]} > 0)) || continue
  reasons+=("install-deps: for $why: ${fresh[*]}")
  missing+=("${fresh[@]}")
done
$list_only && exit 0
if ((${#given[@]} > 0)); then
  mapfile -t absent < <(missing_of "${given[@]}")
  if ((${#absent[@]} > 0)); then
    reasons+=("install-deps: as asked: ${absent[*]}")
    missing+=("${absent[@]}")
  fi
fi
[[ ${#missing[@]} -eq 0 ]] && exit 0

printf '%s\n' "${reasons[@]}"
sudo=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "install-deps: need root or sudo to install ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
# A private log: a fixed name in /tmp could be made beforehand by anyone.
log=$(mktemp "${TMPDIR:-/tmp}/pagehaven-apt.XXXXXX")
trap 'rm -f "$log"' EXIT
if ! "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" >"$log" 2>&1; then
  "${sudo[@]}" apt-get update -q >>"$log" 2>&1
  "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" >>"$log" 2>&1 ||
    { cat "$log" >&2; exit 1; }
fi
