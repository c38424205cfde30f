#!/usr/bin/env bash
# Configures and builds one build folder the way every script of ours does, so that the demo and
# the tests share a folder without rebuilding each other's work: build.sh DIR [CMAKE-ARGS...].
# JOBS sets the build's parallelism (default: the number of processors).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build=$1
shift
extra=()
# A compiler cache, when the machine has one, makes rebuilds in a second build folder cheap.
command -v ccache >/dev/null && extra+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$here" -B "$build" -G Ninja -DWERROR=ON "${extra[@]}" "$@" >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}"
