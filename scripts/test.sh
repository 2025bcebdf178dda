#!/usr/bin/env bash
# Builds everything and runs every test. Usage: scripts/test.sh [BUILD_DIR] [extra cmake args...]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
shift || true
bash "$here/scripts/build.sh" "$build" -DKV_BUILD_TESTS=ON "$@"
# Tests make their own sandboxes; point the run's own HOME and temp folder away from the
# real ones as well, in case a tool is started outside a test fixture.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kv-ctest-XXXXXX")
trap 'chmod -R u+w "$scratch" 2>/dev/null; rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/tmp"
# Some tests drop to another user to see a read-only store as users do; let them reach it.
chmod 755 "$scratch"
HOME="$scratch/home" XDG_DATA_HOME="$scratch/home/.local/share" \
XDG_CONFIG_HOME="$scratch/home/.config" XDG_CACHE_HOME="$scratch/home/.cache" \
TMPDIR="$scratch/tmp" QT_QPA_PLATFORM=offscreen \
  ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 300
