#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing PageHaven need,
# or, given package names, those packages (for targets outside `make test`).
# Idempotent: prints nothing and changes nothing when everything is present.
set -euo pipefail

packages=(
  g++ make cmake pkg-config                   # building
  libncurses-dev libasound2-dev libcups2-dev  # the terminal, sound and printing
  libgtest-dev libgmock-dev                   # unit tests
  cups-daemon cups-client                     # the private spooler of the printing tests
  tmux procps                                 # end-to-end tests (ps)
  mandoc                                      # the manual page's lint test
  dpkg-dev file                               # the package: dpkg-shlibdeps, and file, which CPack runs
  xvfb xterm xdotool xfonts-base              # end-to-end tests in a real xterm
  less python3                                # benchmarks: the terminal side by side with less
  libarchive-dev libarchive-tools zip unzip bc  # archives: the library, and the tools tests and benchmarks use
  chromium chromium-driver python3-selenium python3-pil tidy  # published sites in a real browser, and HTML 5 checked
  epubcheck                                   # published EPUBs checked
)
(($# == 0)) || packages=("$@")

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null || true)
  [[ "$status" == ii* ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing missing packages: ${missing[*]}"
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
