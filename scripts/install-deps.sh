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
  libmspack-dev gcab cabextract
  libsodium-dev
  libfontconfig-dev fontconfig fonts-dejavu-core
  shared-mime-info desktop-file-utils xdg-utils xdg-user-dirs
  p7zip-full locales
  xvfb xdotool openbox scrot x11-utils
  # manual pages, rendered icons, the Debian package and the checks of what installs
  scdoc librsvg2-bin dpkg-dev appstream man-db libglib2.0-bin hicolor-icon-theme
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The size texts follow the user's locale; the tests check an English and a German one.
wanted_locales=(en_US.UTF-8 de_DE.UTF-8)
have=$(locale -a 2>/dev/null | tr '[:upper:]' '[:lower:]' | sed 's/utf-8/utf8/')
generate=0
for l in "${wanted_locales[@]}"; do
  key=$(echo "$l" | tr '[:upper:]' '[:lower:]' | sed 's/utf-8/utf8/')
  if ! grep -qx "$key" <<<"$have"; then
    generate=1
    if ! grep -q "^$l UTF-8" /etc/locale.gen 2>/dev/null; then
      echo "$l UTF-8" | $SUDO tee -a /etc/locale.gen >/dev/null
    fi
  fi
done
if [ "$generate" -eq 1 ]; then
  $SUDO locale-gen >/dev/null
fi
