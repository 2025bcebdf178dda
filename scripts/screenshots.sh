#!/usr/bin/env bash
# Renders the screenshots of the documentation into docs/screenshots/: builds every
# screenshot program (targets named *-shots) and runs each offscreen in a scratch home.
# Usage: scripts/screenshots.sh [BUILD_DIR] [OUT_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
out=${2:-$here/docs/screenshots}
bash "$here/scripts/install-deps.sh"
generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$here" -B "$build" "${generator[@]}" \
    -DCMAKE_BUILD_TYPE="${KV_BUILD_TYPE:-RelWithDebInfo}" >/dev/null
else
  cmake -S "$here" -B "$build" >/dev/null
fi
# Ninja lists "name: phony", Make "... name".
targets=$(cmake --build "$build" --target help 2>/dev/null |
  sed -nE 's/^(\.\.\. )?([A-Za-z0-9_.]+-shots)(: .*)?$/\2/p' | sort -u)
if [ -z "$targets" ]; then
  echo "screenshots: no screenshot program in this tree" >&2
  exit 1
fi
echo "Building $(echo $targets) in $build ..."
# shellcheck disable=SC2086
if ! cmake --build "$build" --parallel "$(nproc)" --target $targets >"$build/shots-build.log" 2>&1; then
  cat "$build/shots-build.log"
  echo "The build failed; its log is $build/shots-build.log" >&2
  exit 1
fi
if ! fc-list : family 2>/dev/null | grep -q .; then
  echo "screenshots: fontconfig finds no font (scripts/install-deps.sh installs DejaVu)" >&2
  exit 1
fi

# The programs make their own scratch homes (and folders under TMPDIR) as well; this one
# only keeps whatever would be written before they set theirs away from the real home.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kv-shots-XXXXXX")
trap 'chmod -R u+w "$scratch" 2>/dev/null; rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/run" "$out"
chmod 700 "$scratch/run"
status=0
for target in $targets; do
  program=$(find "$build" -type f -name "$target" -perm -u+x | head -1)
  if [ -z "$program" ]; then
    echo "screenshots: $target was not built" >&2
    status=1
    continue
  fi
  echo "Running $target ..."
  if ! env HOME="$scratch/home" XDG_DATA_HOME="$scratch/home/.local/share" \
      XDG_CONFIG_HOME="$scratch/home/.config" XDG_CACHE_HOME="$scratch/home/.cache" \
      XDG_STATE_HOME="$scratch/home/.local/state" XDG_RUNTIME_DIR="$scratch/run" \
      QT_QPA_PLATFORM=offscreen \
      "$program" "$out" >"$scratch/$target.log" 2>&1; then
    cat "$scratch/$target.log" >&2
    echo "screenshots: $target failed" >&2
    status=1
  fi
done
[ "$status" -eq 0 ] && echo "Screenshots in $out:" && ls "$out"
exit "$status"
