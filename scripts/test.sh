#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the unit, gui and gpu tests on a
# release build (gui tests on an Xvfb server started here), then the unit tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
source "$(dirname "$0")/common.sh"
"$root/scripts/setup.sh"

configure build/release -DCMAKE_BUILD_TYPE=Release
cmake --build "$root/build/release"

# A private X server for the gui tests, on the first free display number.
xvfb_log="$(mktemp)"
exec 3<> <(:)
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp >"$xvfb_log" 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true; rm -f "$xvfb_log"' EXIT
read -r -t 30 display_number <&3 || { echo "Xvfb did not start:"; cat "$xvfb_log"; exit 1; }
export DISPLAY=":$display_number"

ctest --test-dir "$root/build/release" --output-on-failure -j "$jobs"

configure build/sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZANDREL_SANITIZE=ON -DZANDREL_BENCH=OFF
cmake --build "$root/build/sanitize" --target unit_tests
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$root/build/sanitize" -L unit --output-on-failure -j "$jobs"
