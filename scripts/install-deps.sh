#!/usr/bin/env bash
# Installs every build and test dependency on a Debian 12 machine.
# Quick and quiet when everything is already present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  clang libclang-rt-14-dev
  libgtest-dev googletest
  qt6-base-dev libgl-dev
  libsqlite3-dev sqlite3
  libmspack-dev gcab
  libfontconfig-dev fontconfig fonts-dejavu-core
  shared-mime-info desktop-file-utils xdg-utils xdg-user-dirs
  p7zip-full
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
