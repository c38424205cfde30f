#!/usr/bin/env bash
# The reaction benchmark on both engines, with and without the wake-up: bench_reaction.sh BIN_DIR
# [EVENTS]. PostgreSQL runs on a throw-away server with its default durability.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bin=$1 events=${2:-50}
pgdir=$(mktemp -d /tmp/ftr-bench-pg.XXXXXX)
xdg=$(mktemp -d /tmp/ftr-xdg.XXXXXX)
port=$((20000 + RANDOM % 20000))
trap '"$here/scripts/pg.sh" stop "$pgdir"; rm -rf "$xdg"' EXIT
PG_DURABLE=1 "$here/scripts/pg.sh" start "$pgdir" "$port"
export XDG_RUNTIME_DIR=$xdg
for wake in "" --no-wake-up; do
    "$bin/bench_reaction" --events "$events" $wake
    "$bin/bench_reaction" --events "$events" $wake \
        --postgres "127.0.0.1:$port/postgres?user=postgres&schema=bench_reaction"
done
