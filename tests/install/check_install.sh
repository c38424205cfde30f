#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs the installed programs from there: their
# version, a new data folder, a customer station and an examiner station (offscreen, each in a
# process namespace of its own when available), the desktop entries, manual pages and the bash
# completion. Usage: check_install.sh BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail
build=$1 source=$2 version=$3
prefix=$(mktemp -d /tmp/ftr-install.XXXXXX)
trap 'rm -rf "$prefix"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

cmake --install "$build" --prefix "$prefix" >/dev/null
bin=$prefix/bin

# One version number everywhere.
for program in ffl tavix scrutor; do
    got=$("$bin/$program" --version)
    [[ $got == "$program (Firearms Transaction Record) $version" ]] || fail "$program --version: $got"
done

# No path of the machine that built them is compiled into the programs (sanitizer builds keep
# their source file names for their reports, and are never installed).
trees=("$source" "$build")
grep -q -F __asan_init "$bin/ffl" && trees=()
for tree in "${trees[@]}"; do
    if grep -l -F -- "$tree" "$bin"/* >/dev/null; then
        fail "a program holds the path $tree: $(grep -l -F -- "$tree" "$bin"/* | xargs)"
    fi
done

# A new data folder from the installed lookup data.
data=$prefix/store
"$bin/ffl" init --data "$data" >/dev/null || fail "ffl init"
rows=$("$bin/ffl" info --data "$data" --json | grep -o '"name":"zipcode","rows":[0-9]*' |
    grep -o '[0-9]*$' || true)
[[ ${rows:-0} -gt 40000 ]] || fail "ffl init loaded ${rows:-no} ZIP codes"

# The stations, installed, offscreen. The single-instance rule counts every customer station on
# the computer, so they run in a process namespace of their own.
isolate=()
unshare --pid --fork --mount-proc true 2>/dev/null && isolate=(unshare --pid --fork --mount-proc)
export QT_QPA_PLATFORM=offscreen COMPUTERNAME=installcheck TAVIX_SIGNATURE_PAD=off
export XDG_RUNTIME_DIR=$prefix/xdg && mkdir -m 700 "$XDG_RUNTIME_DIR"
wait_for() { # SECONDS COMMAND...: until the command succeeds
    local until=$((SECONDS + $1)); shift
    until "$@" >/dev/null 2>&1; do ((SECONDS < until)) || return 1; sleep 0.1; done
}
row_is() { "$bin/ffl" stations --data "$data" | grep -q "^$1 *$2"; }
custpage_is() { "$bin/ffl" event show "$1" --data "$data" --json | grep -q "\"custpage\": *\"$2\""; }

"${isolate[@]}" "$bin/tavix" window --data "$data" 2>"$prefix/tavix.err" &
tavix=$!
if wait_for 20 row_is INSTALLCHECK READY; then
    event=$("$bin/ffl" event start --station INSTALLCHECK --type S --status CUST \
        --gun "Maker|Model|SERIAL1|Pistol|9mm|1" --data "$data")
    # The Warning page opens only when the form's wording and the pages were found.
    wait_for 20 custpage_is "$event" PAGE_B_1 || fail "the installed station did not open the sale"
    "$bin/ffl" event end --station INSTALLCHECK --data "$data" >/dev/null
    wait_for 10 row_is INSTALLCHECK READY
    sleep 1.2 # the station must see READY at a poll before it closes on SHUTDOWN
    "$bin/ffl" shutdown INSTALLCHECK --data "$data" >/dev/null
else
    fail "the installed customer station did not register: $(cat "$prefix/tavix.err")"
    kill "$tavix" 2>/dev/null || true
fi
wait "$tavix" || fail "the installed customer station ended with $?"

"${isolate[@]}" "$bin/scrutor" authorized --data "$data" 2>"$prefix/scrutor.err" &
scrutor=$!
if wait_for 20 row_is ATF-INSTALLCHECK AUTHORIZED; then
    "$bin/ffl" shutdown ATF-INSTALLCHECK --data "$data" >/dev/null
else
    fail "the installed examiner station did not register: $(cat "$prefix/scrutor.err")"
    kill "$scrutor" 2>/dev/null || true
fi
wait "$scrutor" || fail "the installed examiner station ended with $?"

# Desktop entries: valid, their program installed, their icon in the hicolor theme.
for station in tavix scrutor; do
    entry=$prefix/share/applications/$station.desktop
    desktop-file-validate "$entry" || fail "desktop-file-validate $entry"
    exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
    [[ -x $bin/$exec_name ]] || fail "$entry starts $exec_name, which is not installed"
    icon=$(sed -n 's/^Icon=//p' "$entry")
    [[ -f $prefix/share/icons/hicolor/48x48/apps/$icon.png ]] || fail "no 48x48 icon $icon"
    metainfo=$prefix/share/metainfo/$station.metainfo.xml
    [[ -f $metainfo ]] || fail "no AppStream metainfo for $station"
    grep -q "<launchable type=\"desktop-id\">$station.desktop</launchable>" "$metainfo" ||
        fail "$metainfo does not launch $station.desktop"
    if command -v appstreamcli >/dev/null; then
        appstreamcli validate --no-net "$metainfo" >"$prefix/appstream.log" 2>&1 ||
            fail "appstreamcli validate $metainfo: $(cat "$prefix/appstream.log")"
    fi
done

# Manual pages: render without a warning and carry the version.
for page in ffl tavix scrutor; do
    file=$prefix/share/man/man1/$page.1.gz
    warnings=$(MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null || echo "man failed")
    [[ -z $warnings ]] || fail "man -l $page.1: $warnings"
    MANWIDTH=80 man -l "$file" 2>/dev/null | grep -q "^$version " ||
        MANWIDTH=80 man -l "$file" 2>/dev/null | grep -q "$version" || fail "$page.1 lacks version $version"
done

# Bash completion of the installed console: commands, sub-commands, options, their values and
# the settings' names, all from the program's own table.
completion=$prefix/share/bash-completion/completions/ffl
if [[ -f /usr/share/bash-completion/bash_completion ]]; then
    complete_words() {
        PATH=$bin:$PATH bash -c 'source /usr/share/bash-completion/bash_completion
            source "$1"; shift
            COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
            _ffl; echo "${COMPREPLY[*]}"' _ "$completion" "$@"
    }
    [[ $(complete_words ffl ev) == event ]] || fail "completion of 'ffl ev': $(complete_words ffl ev)"
    [[ $(complete_words ffl event st) == "start status" ]] || fail "completion of 'ffl event st'"
    [[ $(complete_words ffl event start --ty) == --type ]] || fail "completion of '--ty'"
    [[ $(complete_words ffl event start --type "") == "D S L P M T" ]] || fail "completion of --type"
    [[ $(complete_words ffl ad "") == "search export report tag show" ]] ||
        fail "completion of 'ffl ad': $(complete_words ffl ad "")"
    [[ $(complete_words ffl ad search --in) == --in-house ]] || fail "completion of 'ad search --in'"
    [[ $(complete_words ffl forms list --saved p) == "printed paperless" ]] ||
        fail "completion of 'forms list --saved p'"
    [[ $(complete_words ffl settings get default d_statel) == d_statelaw ]] ||
        fail "completion of a setting's name"
else
    echo "bash-completion is not installed: completion not checked"
fi

((failures == 0)) || exit 1
echo "installed into $prefix: all checks passed"
