#!/usr/bin/env bash
# Builds the Debian package in its own build folder (default build-pkg), shows its control data
# (dependencies included) and checks it with lintian, which must report no error.
# Options: --build DIR.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$here/build-pkg"
while (($#)); do
    case "$1" in
    --build) build="$2"; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
    esac
    shift
done
"$here/scripts/install-deps.sh"
# What packaging needs beyond the build: dpkg-shlibdeps (dpkg-dev) and lintian.
tools=()
command -v dpkg-shlibdeps >/dev/null || tools+=(dpkg-dev)
command -v lintian >/dev/null || tools+=(lintian)
if ((${#tools[@]})); then
    sudo_cmd=()
    [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${tools[@]}"
fi
extra=()
command -v ccache >/dev/null && extra+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# Debian's hardening (fortified functions, stack protector, read-only relocations bound at
# start-up), as dpkg-buildflags gives it for every package of the distribution.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags=$(dpkg-buildflags --get CPPFLAGS)
cxxflags=$(dpkg-buildflags --get CXXFLAGS)
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTS=OFF -DWERROR=ON \
    "-DCMAKE_CXX_FLAGS=$cppflags $cxxflags" "-DCMAKE_EXE_LINKER_FLAGS=$ldflags" \
    "${extra[@]}" >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}"
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/*.deb)
dpkg-deb -I "$deb"
lintian --fail-on error --tag-display-limit 0 "$deb"
echo "package: $deb (lintian: no error)"
