#!/usr/bin/env bash
# A throw-away PostgreSQL server for the tests: `pg.sh start DIR PORT` / `pg.sh stop DIR`.
# A server that goes away and comes back: `pg.sh halt DIR` (stopped, its data kept),
# `pg.sh resume DIR PORT` and `pg.sh restart DIR`.
# PG_DURABLE=1 keeps the default durability (fsync on), for benchmarks.
# No init system is needed; the cluster lives in DIR and listens on 127.0.0.1 and DIR's socket.
set -euo pipefail
bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
cmd=$1 dir=$2
as_pg=()
if [[ $(id -u) -eq 0 ]]; then
    as_pg=(runuser -u postgres --)
fi
run_server() {
    # Tests need no durability; a benchmark that reports figures asks for it (PG_DURABLE=1).
    local durability="-c fsync=off"
    [[ ${PG_DURABLE:-0} == 1 ]] && durability=""
    "${as_pg[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
        -o "-p $1 -k $dir -c listen_addresses=127.0.0.1 $durability -c max_connections=300" start >/dev/null
}
case "$cmd" in
start)
    mkdir -p "$dir"
    [[ $(id -u) -eq 0 ]] && chown postgres "$dir"
    "${as_pg[@]}" "$bin/initdb" -D "$dir/data" -U postgres --auth=trust -E UTF8 >"$dir/initdb.log" 2>&1
    run_server "$3"
    ;;
halt)
    "${as_pg[@]}" "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null
    ;;
resume)
    run_server "$3"
    ;;
restart)
    "${as_pg[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -m fast -w restart >/dev/null
    ;;
stop)
    "${as_pg[@]}" "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
    rm -rf "$dir"
    ;;
esac
