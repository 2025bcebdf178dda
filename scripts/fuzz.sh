#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while.
# Usage: scripts/fuzz.sh [BUILD_DIR] [SECONDS_EACH]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-fuzz}
seconds=${2:-60}
bash "$here/scripts/install-deps.sh"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DKV_FUZZ=ON -DKV_BUILD_TESTS=OFF -DKV_BUILD_GUI=OFF >/dev/null
targets=(fuzz_open fuzz_extract fuzz_strong fuzz_version fuzz_cabinet fuzz_script fuzz_exu)
cmake --build "$build" --parallel "$(nproc)" --target "${targets[@]}"
work=$(mktemp -d "${TMPDIR:-/tmp}/kv-fuzz-XXXXXX")
trap 'rm -rf "$work"' EXIT
for target in "${targets[@]}"; do
  corpus="$work/$target"
  mkdir -p "$corpus"
  # Seeds: fuzz/corpus/<name without fuzz_> when there is such a folder, else the
  # archives at the top of fuzz/corpus.
  seeds="$here/fuzz/corpus/${target#fuzz_}"
  [ -d "$seeds" ] || seeds="$here/fuzz/corpus"
  find "$seeds" -maxdepth 1 -type f -exec cp {} "$corpus"/ \;
  echo "-- $target for ${seconds}s"
  HOME="$work/home" TMPDIR="$work" "$build/fuzz/$target" "$corpus" \
    -max_total_time="$seconds" -max_len=65536 -print_final_stats=0 2>&1 | tail -n 3
  test "${PIPESTATUS[0]}" -eq 0
done
