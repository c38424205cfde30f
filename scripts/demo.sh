#!/usr/bin/env bash
# Builds everything, creates a fresh demo data folder and starts the store console's demo.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/install-deps.sh"
cmake -S "$here" -B "$here/build" -G Ninja >/dev/null
cmake --build "$here/build" -j "$(nproc)"
demo="${DEMO_DIR:-$here/demo}"
rm -rf "$demo"
"$here/build/bin/ffl" init --demo --data "$demo"
echo
echo "Demo data folder: $demo"
"$here/build/bin/ffl" info --data "$demo"
