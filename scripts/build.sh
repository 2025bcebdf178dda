#!/usr/bin/env bash
# Configures and builds the suite. Usage: scripts/build.sh [BUILD_DIR] [extra cmake args...]
# KV_BUILD_TYPE (default RelWithDebInfo) picks the build type.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
shift || true
bash "$here/scripts/install-deps.sh"
generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
# Several build folders of one tree (worktrees, the sanitizer build) share compiled objects.
if command -v ccache >/dev/null 2>&1; then
  generator+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$here" -B "$build" "${generator[@]}" \
    -DCMAKE_BUILD_TYPE="${KV_BUILD_TYPE:-RelWithDebInfo}" "$@" >/dev/null
else
  cmake -S "$here" -B "$build" "$@" >/dev/null
fi
echo "Building in $build ..."
if ! cmake --build "$build" --parallel "$(nproc)" >"$build/build.log" 2>&1; then
  cat "$build/build.log"
  echo "The build failed; its log is $build/build.log" >&2
  exit 1
fi
