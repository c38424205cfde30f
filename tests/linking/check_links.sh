#!/usr/bin/env bash
# The test programs of the logic link no widgets, and those of the plain logic no Qt GUI either:
# what they test must run where there is no screen, as the console and the stores' services do.
# Usage: check_links.sh --no-gui PROGRAM... --no-widgets PROGRAM...
set -euo pipefail
status=0
forbidden=""
for arg in "$@"; do
    case "$arg" in
    --no-gui) forbidden='libQt6(Widgets|Gui)\.'; continue ;;
    --no-widgets) forbidden='libQt6Widgets\.'; continue ;;
    esac
    [ -n "$forbidden" ] || { echo "say --no-gui or --no-widgets before $arg" >&2; exit 2; }
    needed=$(readelf -d "$arg" | awk '/\(NEEDED\)/ {print $5}')
    if ! grep -q 'libQt6Core\.' <<<"$needed"; then
        echo "$arg: its libraries could not be read" >&2
        status=1
    elif bad=$(grep -E "$forbidden" <<<"$needed"); then
        echo "$(basename "$arg") links" $bad >&2
        status=1
    fi
done
exit $status
