#!/usr/bin/env bash
# Builds the suite and starts its main job: the archive manager when a display is
# available; without one, a short demonstration of the archive engine through `tva`.
#   bash scripts/start.sh [archive.tva]     the archive manager (a sample archive if none)
#   bash scripts/start.sh install-sample    the installer on the Notekeeper sample
#                                           (the wizard, or unattended without a display)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${KV_BUILD_DIR:-$here/build}
bash "$here/scripts/build.sh" "$build"

if [ "${1:-}" = "install-sample" ]; then
  # The sample application, assembled fresh in the user's cache folder.
  sample=${XDG_CACHE_HOME:-$HOME/.cache}/gantrix-sample
  bash "$here/scripts/make-examples.sh" "$sample" >/dev/null
  hoist="$build/installer/wizard/Hoist1"
  if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "Starting the Notekeeper installation wizard ($sample/notekeeper)."
    exec "$hoist" "$sample/notekeeper"
  fi
  echo "No display is available: installing Notekeeper unattended."
  "$hoist" /silent "$sample/notekeeper"
  # The command the installation registered for uninstalling, as a user's control panel
  # would run it.
  uninstall=$("$build/tools/reg/reg" query \
    'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Notekeeper' /v UninstallString |
    sed -n 's/^ *UninstallString *REG_SZ *//p')
  echo
  echo "Installed. To uninstall it again without windows:"
  echo "  ${uninstall/ \/u:/ \/silent \/u:}"
  exit 0
fi

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$build/manager/keepvault" ]; then
  if [ "$#" -eq 0 ] && [ -x "$build/tools/tva/tva" ]; then
    # A sample archive to open, made fresh in a scratch folder of the user's cache.
    sample=${XDG_CACHE_HOME:-$HOME/.cache}/tessellar-sample
    rm -rf "$sample"
    mkdir -p "$sample/My Documents/letters"
    printf 'Dear reader,\nthis file was kept in an enciphered archive.\n' >"$sample/My Documents/letters/hello.txt"
    printf 'Shopping: bread, cheese, olives\n' >"$sample/My Documents/notes.txt"
    head -c 300000 /dev/urandom >"$sample/My Documents/photo.raw"
    export TVA_PASSWORD="sample password"
    "$build/tools/tva/tva" create --comment "Tessellar sample archive" "$sample/sample.tva" >/dev/null
    "$build/tools/tva/tva" add --recursive "$sample/sample.tva" "$sample/My Documents/" >/dev/null
    unset TVA_PASSWORD
    echo "Opening the sample archive $sample/sample.tva (password: \"sample password\")."
    exec "$build/manager/keepvault" "$sample/sample.tva"
  fi
  exec "$build/manager/keepvault" "$@"
fi

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "No display is available, so Tessellar's window cannot open."
else
  echo "The Tessellar window is not part of this build yet."
fi
echo "Here is the archive engine at work through its command line, tva:"
echo

tva="$build/tools/tva/tva"
demo=$(mktemp -d "${TMPDIR:-/tmp}/tessellar-demo-XXXXXX")
mkdir -p "$demo/My Documents/letters"
printf 'Dear reader,\nthis file was kept in an enciphered archive.\n' >"$demo/My Documents/letters/hello.txt"
printf 'Shopping: bread, cheese, olives\n' >"$demo/My Documents/notes.txt"
head -c 300000 /dev/urandom >"$demo/My Documents/photo.raw"
export TVA_PASSWORD="demo password"

run() { echo "\$ tva $(printf '%q ' "$@")"; "$tva" "$@"; echo; }
run create --comment "Tessellar demo archive" "$demo/demo.tva"
run add --recursive "$demo/demo.tva" "$demo/My Documents/"
run list "$demo/demo.tva"
run extract -o "$demo/extracted" "$demo/demo.tva"
run test "$demo/demo.tva"

if diff -r "$demo/My Documents" "$demo/extracted/My Documents" >/dev/null; then
  echo "Extracted files are identical to the originals."
else
  echo "Extracted files differ from the originals!" >&2
  exit 1
fi
echo "The archive is $demo/demo.tva (password: \"$TVA_PASSWORD\")."
echo "The files went to $demo/extracted/"
