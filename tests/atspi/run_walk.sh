#!/usr/bin/env bash
# The accessibility walk on a bare X server with a session bus of its own, in a process
# namespace of its own (one customer station per computer): run_walk.sh BUILD_DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bin="$1/bin"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
# A namespace needs root (as CI runs); elsewhere the walk runs as it is, and a station already
# running on the computer makes the walk's own station refuse to start.
isolate=(unshare --pid --fork --mount-proc --kill-child)
"${isolate[@]}" true 2>/dev/null || isolate=()
exec "${isolate[@]}" bash -c '
    set -euo pipefail
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$1/display" 2>/dev/null &
    for _ in $(seq 100); do [ -s "$1/display" ] && break; sleep 0.1; done
    export DISPLAY=":$(cat "$1/display")"
    dbus-run-session -- /usr/bin/python3 "$2/walk.py" "$3" "$1/data" 2> >(grep -v -e "fd limit" -e "activated service" -e "Activating service" -e "SpiRegistry" >&2)
' walk "$work" "$here" "$bin"
