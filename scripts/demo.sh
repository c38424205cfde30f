#!/usr/bin/env bash
# Builds everything, makes a fresh demo data folder (./demo, or DEMO_DIR) with the store console,
# and starts both stations on it: the customer station with a sale waiting for the buyer, and
# the examiner station already authorized. Close them with Ctrl+C or `ffl shutdown NAME`.
# Options: --kiosk shows the customer station as on the store's tablet: a 1280x800 screen of its
# own (a nested X server in a window, or a virtual one without a display) in the kiosk
# presentation. --no-deps skips the package check. --build DIR (default build, shared with
# scripts/test.sh).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$here/build"
kiosk=0
deps=1
while (($#)); do
    case "$1" in
    --kiosk) kiosk=1 ;;
    --no-deps) deps=0 ;;
    --build) build="$2"; shift ;;
    *) echo "unknown option $1 (options: --kiosk, --no-deps, --build DIR)" >&2; exit 2 ;;
    esac
    shift
done
((deps)) && "$here/scripts/install-deps.sh"
# The same configuration as the tests', so neither rebuilds the other's work.
"$here/scripts/build.sh" "$build"
bin="$build/bin"
demo="${DEMO_DIR:-$here/demo}"
rm -rf "$demo"
"$bin/ffl" init --demo --data "$demo"
"$bin/ffl" info --data "$demo"

# What the demo made outside its data folder goes when it ends.
temporary=()
servers=()
finish() {
    ((${#servers[@]})) && kill "${servers[@]}" 2>/dev/null || true
    ((${#temporary[@]})) && rm -rf "${temporary[@]}"
}
trap finish EXIT

if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
    XDG_RUNTIME_DIR=$(mktemp -d /tmp/ftr-xdg.XXXXXX)
    temporary+=("$XDG_RUNTIME_DIR")
    export XDG_RUNTIME_DIR
fi
chmod 700 "$XDG_RUNTIME_DIR"

# The tablet: a screen of 1280x800 of its own, without a window manager, as a kiosk runs.
station_display=()
if ((kiosk)); then
    "$bin/ffl" settings set default d_tavix_maximized true --data "$demo" >/dev/null
    if [[ -n "${DISPLAY:-}" ]]; then
        command -v Xephyr >/dev/null || apt-get install -y -qq --no-install-recommends xserver-xephyr
        server=(Xephyr -screen 1280x800 -title "Tavix tablet 1280x800" -no-host-grab)
    else
        command -v Xvfb >/dev/null || apt-get install -y -qq --no-install-recommends xvfb
        server=(Xvfb -screen 0 1280x800x24)
    fi
    # The server picks a display nobody uses and writes its number once it takes connections; a
    # number of our own choosing could be another person's display.
    fifo_dir=$(mktemp -d /tmp/ftr-x.XXXXXX)
    temporary+=("$fifo_dir")
    mkfifo "$fifo_dir/display"
    "${server[@]}" -nolisten tcp -displayfd 3 3>"$fifo_dir/display" 2>/dev/null &
    servers+=($!)
    number=
    read -r -t 20 number <"$fifo_dir/display" || true
    if [[ -z "$number" ]]; then
        echo "The X server for the tablet did not start (${server[0]})." >&2
        exit 1
    fi
    station_display=(env DISPLAY=":$number" QT_QPA_PLATFORM=xcb)
fi

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    echo "No display found: the stations run without windows (QT_QPA_PLATFORM=offscreen)."
    export QT_QPA_PLATFORM=offscreen
fi
# A mouse signs on the demo's signature screen.
export TAVIX_SIGNATURE_PAD="${TAVIX_SIGNATURE_PAD:-on}"
station=DEMO-COUNTER
# Any launch argument keeps the customer station a normal window; the kiosk has none.
mode=(window)
((kiosk)) && mode=()
COMPUTERNAME=$station "${station_display[@]}" "$bin/tavix" "${mode[@]}" --data "$demo" &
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
MSG
if ((kiosk)); then
    echo "  the customer station is in the kiosk presentation on display :$number (1280x800)"
    [[ -z "${DISPLAY:-}" ]] && echo "  a virtual screen: look at it with xwd -root -display :$number (package x11-apps)"
fi
cat <<MSG
Try, in another terminal:
  $bin/ffl stations --data $demo
  $bin/ffl event show $event --data $demo
  $bin/ffl event end --station $station --data $demo
  $bin/ffl shutdown $station --data $demo
Press Ctrl+C here to close both stations.
MSG
wait "$tavix_pid" "$scrutor_pid" || true
