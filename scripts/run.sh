#!/usr/bin/env bash
# Installs what is missing, builds Zandrel and starts it. Arguments are passed to the program.
set -euo pipefail
source "$(dirname "$0")/common.sh"
"$root/scripts/setup.sh"
configure build/release -DCMAKE_BUILD_TYPE=Release
cmake --build "$root/build/release" --target Zandrel
exec "$root/build/release/bin/Zandrel" "$@"
