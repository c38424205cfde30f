#!/usr/bin/env bash
# Builds everything, makes a fresh demo data folder (./demo, or DEMO_DIR) with the store console,
# and starts both stations on it: the customer station with a sale waiting for the buyer, and
# the examiner station already authorized. Close them with Ctrl+C or `ffl shutdown NAME`.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/install-deps.sh"
cmake -S "$here" -B "$here/build" -G Ninja >/dev/null
cmake --build "$here/build" -j "$(nproc)"
bin="$here/build/bin"
demo="${DEMO_DIR:-$here/demo}"
rm -rf "$demo"
"$bin/ffl" init --demo --data "$demo"
"$bin/ffl" info --data "$demo"

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    echo "No display found: the stations run without windows (QT_QPA_PLATFORM=offscreen)."
    export QT_QPA_PLATFORM=offscreen
fi
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d /tmp/ftr-xdg.XXXXXX)}"
chmod 700 "$XDG_RUNTIME_DIR"
# A mouse signs on the demo's signature screen.
export TAVIX_SIGNATURE_PAD="${TAVIX_SIGNATURE_PAD:-on}"
station=DEMO-COUNTER
COMPUTERNAME=$station "$bin/tavix" window --data "$demo" &
tavix_pid=$!
COMPUTERNAME=DEMO-EXAMINER "$bin/scrutor" authorized --data "$demo" &
scrutor_pid=$!
stop() {
    "$bin/ffl" shutdown "$station" --data "$demo" >/dev/null 2>&1 || true
    "$bin/ffl" shutdown ATF-DEMO-EXAMINER --data "$demo" >/dev/null 2>&1 || true
    sleep 2
    kill "$tavix_pid" "$scrutor_pid" 2>/dev/null || true
}
trap stop INT TERM

# Wait until the customer station has registered, then hand it a sale.
for _ in $(seq 1 50); do
    "$bin/ffl" stations --data "$demo" 2>/dev/null | grep -q "$station" && break
    sleep 0.2
done
event=$("$bin/ffl" event start --station "$station" --type S --status CUST --qty one \
    --gun "Smith & Wesson|M&P9|DEMO1234|Pistol|9mm|1001" --data "$demo")
cat <<MSG

Demo running on $demo
  customer station $station: sale event $event is waiting for the buyer (Section B)
  examiner station ATF-DEMO-EXAMINER: authorized
Try, in another terminal:
  $bin/ffl stations --data $demo
  $bin/ffl event show $event --data $demo
  $bin/ffl event end --station $station --data $demo
  $bin/ffl shutdown $station --data $demo
Press Ctrl+C here to close both stations.
MSG
wait "$tavix_pid" "$scrutor_pid" || true
