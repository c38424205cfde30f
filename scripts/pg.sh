#!/usr/bin/env bash
# A throw-away PostgreSQL server for the tests: `pg.sh start DIR PORT` / `pg.sh stop DIR`.
# PG_DURABLE=1 keeps the default durability (fsync on), for benchmarks.
# No init system is needed; the cluster lives in DIR and listens on 127.0.0.1 and DIR's socket.
set -euo pipefail
bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
cmd=$1 dir=$2
as_pg=()
if [[ $(id -u) -eq 0 ]]; then
    as_pg=(runuser -u postgres --)
fi
case "$cmd" in
start)
    port=$3
    # Tests need no durability; a benchmark that reports figures asks for it (PG_DURABLE=1).
    durability="-c fsync=off"
    [[ ${PG_DURABLE:-0} == 1 ]] && durability=""
    mkdir -p "$dir"
    [[ $(id -u) -eq 0 ]] && chown postgres "$dir"
    "${as_pg[@]}" "$bin/initdb" -D "$dir/data" -U postgres --auth=trust -E UTF8 >"$dir/initdb.log" 2>&1
    "${as_pg[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
        -o "-p $port -k $dir -c listen_addresses=127.0.0.1 $durability -c max_connections=300" start >/dev/null
    ;;
stop)
    "${as_pg[@]}" "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
    rm -rf "$dir"
    ;;
esac
