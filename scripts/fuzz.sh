#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs one:  scripts/fuzz.sh NAME [SECONDS]
# Without a name it lists them. Corpora live in build/fuzz-corpus/NAME.
set -euo pipefail
source "$(dirname "$0")/common.sh"
"$root/scripts/setup.sh" --fuzz
CC=clang CXX=clang++ configure build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZANDREL_FUZZ=ON \
  -DZANDREL_TESTS=OFF -DZANDREL_BENCH=OFF -DZANDREL_SANITIZE=ON
cmake --build "$root/build/fuzz"
if [ $# -eq 0 ]; then ls "$root/build/fuzz/fuzz"; exit 0; fi
corpus="$root/build/fuzz-corpus/$1"
mkdir -p "$corpus"
seeds="$root/fuzz/corpus/$1"
[ -d "$seeds" ] || seeds=""
exec "$root/build/fuzz/fuzz/$1" -max_total_time="${2:-600}" -print_final_stats=1 "$corpus" $seeds
