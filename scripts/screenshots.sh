#!/usr/bin/env bash
# Regenerates the pictures in docs/screens from the screen tests, on a bare X server of the
# kiosk tablet's size (Xvfb 1280x800, no window manager), as a locked-down kiosk runs: the
# customer station's pages in the kiosk presentation at 1280x800 and as a 1024x768 window, every
# box and screen that opens over the kiosk (the whole display, backdrop and all), the boxes and
# the date picker on their own; then the Certify and Recertify pages of the certification tests and
# the examiner's browser and record view.
# Usage: bash scripts/screenshots.sh [--build DIR]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$here/build"
[ "${1:-}" = "--build" ] && build="$2"
for tool in Xvfb; do
    command -v "$tool" >/dev/null || { echo "screenshots: $tool is missing (package xvfb)" >&2; exit 1; }
done
cmake --build "$build" -j "${JOBS:-4}" >/dev/null

# The server picks a free display and writes its number to the descriptor given.
fifo="$(mktemp -u)"
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$fifo" 2>/dev/null &
xvfb=$!
# Everything made here goes when the script ends, whatever way it ends.
scratch="$(mktemp -d /tmp/ftr-screenshots.XXXXXX)"
trap 'kill "$xvfb" 2>/dev/null; rm -f "$fifo"; rm -rf "$scratch"' EXIT
read -r display <"$fifo"
export DISPLAY=":$display" QT_QPA_PLATFORM=xcb
if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
    export XDG_RUNTIME_DIR="$scratch/runtime"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
fi
log="$scratch/log"
# One fixed day and hour on every picture, so that regenerating them changes only what changed
# on the screens. The monotonic clock stays real: the screens' timers and waits depend on it.
clock=()
if command -v faketime >/dev/null; then
    clock=(env FAKETIME_DONT_FAKE_MONOTONIC=1 faketime -f "@2026-12-22 10:00:00")
else
    echo "screenshots: faketime is missing (package faketime): the pictures show today's date" >&2
fi

run() { # DIR PROGRAM FILTER
    mkdir -p "$1"
    SCREENSHOT_DIR="$1" "${clock[@]}" "$build/bin/$2" --gtest_filter="$3" >"$log" 2>&1 ||
        { grep -B2 -A6 Failure "$log" | head -30 >&2; tail -3 "$log" >&2; echo "screenshots: $2 $3 failed" >&2; exit 1; }
}
# The station's pages as the kiosk shows them, and as a desktop window.
SCREENSHOT_KIOSK=1 run "$here/docs/screens/pages" pages_tests '*PageScreenshots*sqlite*:*KioskLists*Title*'
# Each box, picker and signature screen as it opens over the kiosk: the whole display.
run "$here/docs/screens/kiosk" pages_tests '*KioskBoxes*'
run "$here/docs/screens" runtime_ui_tests 'Screenshots.*'
# The pages within the main screen that the certification tests reach (their tests press keys
# and sign with the mouse as the offscreen platform delivers them; the pixels are the same).
QT_QPA_PLATFORM=offscreen run "$here/docs/screens" certify_tests '*sqlite*'
QT_QPA_PLATFORM=offscreen run "$here/docs/screens" scrutor_tests '*BrowserScreen*sqlite*:*RecordView*sqlite*:RecordViewScreens*:TavixBrowserScreen*'
echo "screenshots: written to docs/screens on display $DISPLAY"
