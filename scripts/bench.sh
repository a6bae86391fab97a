#!/usr/bin/env bash
# Builds and runs the benchmarks, with OpenCV installed for the side-by-side comparisons.
#   scripts/bench.sh [NAME_FILTER]
set -euo pipefail
source "$(dirname "$0")/common.sh"
"$root/scripts/setup.sh" --bench
configure build/release -DCMAKE_BUILD_TYPE=Release
cmake --build "$root/build/release"
for b in "$root"/build/release/bench/*_bench; do
  case "$(basename "$b")" in *"${1:-}"*) echo "== $(basename "$b")"; "$b" ;; esac
done
