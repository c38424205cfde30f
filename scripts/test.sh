#!/usr/bin/env bash
# Builds everything and runs every test on SQLite and on a throw-away PostgreSQL server.
# Options: --build DIR (default build), --sanitize (AddressSanitizer + UBSan), --no-deps,
# -- CTEST-ARGS (for example -- -R Programs).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$here/build"
extra=()
CTEST_ARGS=()
deps=1
while (($#)); do
    case "$1" in
    --build) build="$2"; shift ;;
    --sanitize) extra+=(-DSANITIZE=ON -DCMAKE_BUILD_TYPE=Debug) ;;
    --no-deps) deps=0 ;;
    --) shift; CTEST_ARGS=("$@"); break ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
    esac
    shift
done
((deps)) && "$here/scripts/install-deps.sh"
jobs=${JOBS:-$(nproc)}
# The same configuration as the demo's (scripts/build.sh), so neither rebuilds the other's work.
JOBS=$jobs "$here/scripts/build.sh" "$build" "${extra[@]}"

pgdir=$(mktemp -d /tmp/ftr-pg.XXXXXX)
pgport=$((20000 + RANDOM % 20000))
xdg=$(mktemp -d /tmp/ftr-xdg.XXXXXX)
cleanup() {
    "$here/scripts/pg.sh" stop "$pgdir"
    rm -rf "$xdg"
}
trap cleanup EXIT
"$here/scripts/pg.sh" start "$pgdir" "$pgport"
export TEST_PGHOST=127.0.0.1 TEST_PGPORT=$pgport TEST_PGUSER=postgres TEST_PGDATABASE=postgres
export XDG_RUNTIME_DIR=$xdg
chmod 700 "$XDG_RUNTIME_DIR"
export ASAN_OPTIONS=detect_leaks=0
cd "$build"
# The stations' single-instance rule counts every process of that name on the computer: the
# tests run in a process namespace of their own so that a running demo cannot disturb them.
isolate=()
if unshare --pid --fork --mount-proc true 2>/dev/null; then
    isolate=(unshare --pid --fork --mount-proc)
fi
"${isolate[@]}" ctest --no-tests=error --output-on-failure -j "$jobs" "${CTEST_ARGS[@]}"
