#!/usr/bin/env bash
# The A & D book's threads under ThreadSanitizer: the loader, the filter and the orders, on SQLite
# and on a throw-away PostgreSQL server (or the one TEST_PGHOST names).
# Options: --build DIR (default build-tsan), --no-pg (SQLite only), -- GTEST-ARGS.
# Each test runs in a process of its own: once a test has started a child through QProcess,
# ThreadSanitizer's view of that process is wrong (scripts/tsan-spawn.supp says why), and the one
# test that loads a book after starting one runs with that file's narrow suppression.
# Not part of .ci/run: the instrumented build and its runs take several minutes.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$here/build-tsan"
pg=1
filter='Parallel*:*AdLoad*:*AdOrders*:*AdBrowser*'
spawning='DemoStoreCovers' # reads a rendered form with pdftotext, then loads the book again
args=()
while (($#)); do
    case "$1" in
    --build) build="$2"; shift ;;
    --no-pg) pg=0 ;;
    --) shift; args=("$@"); break ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
    esac
    shift
done
extra=()
command -v ccache >/dev/null && extra+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$here" -B "$build" -G Ninja -DWERROR=ON -DSANITIZE_THREAD=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo "${extra[@]}" >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target scrutor_tests

xdg=$(mktemp -d /tmp/ftr-xdg.XXXXXX)
pgdir=""
cleanup() {
    [[ -n $pgdir ]] && "$here/scripts/pg.sh" stop "$pgdir"
    rm -rf "$xdg"
}
trap cleanup EXIT
if ((pg)) && [[ -z ${TEST_PGHOST:-} ]]; then
    pgdir=$(mktemp -d /tmp/ftr-pg.XXXXXX)
    pgport=$((20000 + RANDOM % 20000))
    "$here/scripts/pg.sh" start "$pgdir" "$pgport"
    export TEST_PGHOST=127.0.0.1 TEST_PGPORT=$pgport TEST_PGUSER=postgres TEST_PGDATABASE=postgres
elif ((!pg)); then
    unset TEST_PGHOST TEST_PGPORT TEST_PGUSER TEST_PGDATABASE
fi
export XDG_RUNTIME_DIR=$xdg QT_QPA_PLATFORM=offscreen
chmod 700 "$XDG_RUNTIME_DIR"
# Any race fails the run. Qt's own libraries are not instrumented: what they synchronise inside
# is not seen.
export TSAN_OPTIONS="halt_on_error=1 abort_on_error=0 exitcode=66 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
if ((${#args[@]})); then
    "$build/bin/scrutor_tests" --gtest_filter="$filter" "${args[@]}"
    exit
fi
tests=()
suite=""
while IFS= read -r line; do
    case "$line" in
    "  "*) name=${line#  }; tests+=("$suite${name%% *}") ;;
    *.) suite=$line ;;
    esac
done < <("$build/bin/scrutor_tests" --gtest_filter="$filter" --gtest_list_tests)
failed=0
for t in "${tests[@]}"; do
    options=$TSAN_OPTIONS
    [[ $t == *"$spawning"* ]] && options="$options suppressions=$here/scripts/tsan-spawn.supp"
    if ! TSAN_OPTIONS=$options "$build/bin/scrutor_tests" --gtest_filter="$t" >"$xdg/run.log" 2>&1; then
        cat "$xdg/run.log"
        echo "FAILED under ThreadSanitizer: $t" >&2
        failed=1
    fi
done
echo "${#tests[@]} tests, each in a process of its own; $([[ $failed == 0 ]] && echo "no race" || echo "see above")"
exit $failed
