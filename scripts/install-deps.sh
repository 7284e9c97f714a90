#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing PageHaven need.
# Idempotent: prints nothing and changes nothing when everything is present.
set -euo pipefail

packages=(
  g++ make cmake pkg-config
  libncurses-dev
  libgtest-dev libgmock-dev
  libasound2-dev
  libcups2-dev cups-daemon cups-client
  tmux
  xvfb xterm xdotool xfonts-base
  less python3
  libarchive-dev libarchive-tools zip unzip bc
)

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
if ! "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" >/tmp/pagehaven-apt.log 2>&1; then
  "${sudo[@]}" apt-get update -q >>/tmp/pagehaven-apt.log 2>&1
  "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" >>/tmp/pagehaven-apt.log 2>&1 ||
    { cat /tmp/pagehaven-apt.log >&2; exit 1; }
fi
