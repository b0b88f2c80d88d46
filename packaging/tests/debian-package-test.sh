#!/usr/bin/env bash
# Builds the Debian package from a build tree, installs it with apt-get, starts the installed
# program the way its desktop entry does under a virtual X server with a scratch home, Wine prefix
# and working folder, waits for its window, closes the window as a window manager would and expects
# exit code 0; then removes the package and checks that nothing of it is left.
#
# Usage: debian-package-test.sh BUILD_DIR VERSION
# Needs root, since it installs into the system.
set -euo pipefail

package=vexa-plate-importer
title="Tessaron VEXA2 Plate Importer"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
self=$here/$(basename "${BASH_SOURCE[0]}")
# Every wait is bounded, so that a hung step fails the test instead of stalling CI.
window_timeout=60
exit_timeout=30
apt_lock_timeout=300

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# --- Inside the virtual X session: start, find the window, close it ------------------------------

if [[ ${1:-} == --in-x-session ]]; then
    scratch=$2
    desktop_file=/usr/share/applications/$package.desktop

    exec_line=$(sed -n 's/^Exec=//p' "$desktop_file")
    read -r -a command <<<"$exec_line"
    # Field codes (%f, %U, ...) stand for files handed over by the desktop; there are none here.
    for i in "${!command[@]}"; do
        [[ ${command[i]} == %? ]] && unset 'command[i]'
    done
    resolved=$(PATH=/usr/bin:/bin command -v "${command[0]}") \
        || fail "the desktop entry's command '${command[0]}' is not on the system PATH"
    [[ $resolved == /usr/bin/$package ]] \
        || fail "the desktop entry starts $resolved, not the installed /usr/bin/$package"

    mkdir -p "$scratch/home/.wine" "$scratch/work" "$scratch/runtime"
    chmod 700 "$scratch/runtime"
    # A user's session environment: no test settings such as QT_QPA_PLATFORM=offscreen leak in.
    (cd "$scratch/work" && exec env -i \
        PATH=/usr/bin:/bin HOME="$scratch/home" WINEPREFIX="$scratch/home/.wine" \
        USER="$(id -un)" LANG=C.UTF-8 XDG_RUNTIME_DIR="$scratch/runtime" \
        DISPLAY="$DISPLAY" XAUTHORITY="${XAUTHORITY:-}" \
        "${command[@]}") >"$scratch/program.log" 2>&1 &
    pid=$!
    trap 'kill -9 "$pid" 2>/dev/null || true' EXIT

    show_log() { sed 's/^/  program: /' "$scratch/program.log" >&2; }

    window=
    for ((tick = 0; tick < window_timeout * 2; tick++)); do
        if ! kill -0 "$pid" 2>/dev/null; then
            status=0
            wait "$pid" || status=$?
            show_log
            fail "the program ended with exit code $status before its window appeared"
        fi
        # --onlyvisible: the window must be mapped, not merely created.
        window=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1) || true
        [[ -n $window ]] && break
        sleep 0.5
    done
    if [[ -z $window ]]; then
        show_log
        fail "no visible window titled \"$title\" within ${window_timeout}s"
    fi
    echo "window $window \"$title\" is shown"

    window_pid=$(xprop -id "$window" _NET_WM_PID | sed -n 's/.* = //p')
    [[ $window_pid == "$pid" ]] || fail "the window belongs to process '$window_pid', not to $pid"
    # The desktop entry's StartupWMClass must match, or the task bar shows no icon for it.
    wm_class=$(xprop -id "$window" WM_CLASS)
    [[ $wm_class == *"\"$package\""* ]] || fail "unexpected $wm_class"
    wm_class_in_entry=$(sed -n 's/^StartupWMClass=//p' "$desktop_file")
    [[ $wm_class == *"\"$wm_class_in_entry\""* ]] \
        || fail "$wm_class does not match StartupWMClass=$wm_class_in_entry"

    python3 "$here/../../autotests/testlib/x11_close_window.py" "$window"
    for ((tick = 0; tick < exit_timeout * 2; tick++)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.5
    done
    if kill -0 "$pid" 2>/dev/null; then
        show_log
        fail "the program is still running ${exit_timeout}s after its window was asked to close"
    fi
    status=0
    wait "$pid" || status=$?
    trap - EXIT
    if ((status != 0)); then
        show_log
        fail "closing the window ended the program with exit code $status, expected 0"
    fi
    echo "closing the window ended the program with exit code 0"
    exit 0
fi

# --- Outside: build, install, run the session, remove ---------------------------------------------

(($# == 2)) || fail "usage: $0 BUILD_DIR VERSION"
build_dir=$1
version=$2

if ((EUID != 0)); then
    fail "this test installs a Debian package into the system and must run as root (CI does);" \
        "run it with: sudo ctest --test-dir $build_dir -L packaging"
fi
for tool in cpack apt-get dpkg-deb dpkg-query xvfb-run xauth xdotool xprop python3; do
    command -v "$tool" >/dev/null || fail "$tool is missing: run scripts/setup.sh --tests"
done

scratch=$(mktemp -d /tmp/vexa-deb-test.XXXXXX)
chmod 755 "$scratch"
installed=no

apt() {
    DEBIAN_FRONTEND=noninteractive timeout $((apt_lock_timeout + 300)) \
        apt-get -o DPkg::Lock::Timeout=$apt_lock_timeout -y "$@"
}
cleanup() {
    if [[ $installed == yes ]]; then
        echo "removing $package after a failure"
        apt purge "$package" >/dev/null 2>&1 || echo "could not remove $package" >&2
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT

echo "== building the package"
if ! cpack --config "$build_dir/CPackConfig.cmake" -B "$scratch/package" >"$scratch/cpack.log" 2>&1; then
    cat "$scratch/cpack.log" >&2
    fail "cpack failed"
fi
deb=$scratch/package/${package}_${version}_$(dpkg --print-architecture).deb
[[ -f $deb ]] || fail "cpack did not write $deb"

field() { dpkg-deb --field "$deb" "$1"; }
[[ $(field Package) == "$package" ]] || fail "Package is '$(field Package)'"
[[ $(field Version) == "$version" ]] || fail "Version is '$(field Version)', expected $version"
[[ $(field Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] \
    || fail "Maintainer '$(field Maintainer)' is not 'Name <address>'"
[[ -n $(field Section) ]] || fail "Section is empty"
[[ -n $(field Description) ]] || fail "Description is empty"
# The libraries come from dpkg-shlibdeps; the QML modules are loaded at run time and only the
# explicit list names them.
depends=$(field Depends)
for needed in libqt5core5a libqt5gui5 libqt5qml5 libyaml-cpp0.7 qml-module-qtquick2 \
    qml-module-qtquick-window2 qml-module-qtquick-controls qml-module-qtquick-controls2 \
    qml-module-qtquick-dialogs qt5-gtk-platformtheme; do
    [[ ", $depends," =~ [,\|]\ $needed[\ ,] ]] || fail "Depends lacks $needed: $depends"
done
echo "control fields are complete: Depends: $depends"

if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    echo "note: $package is already installed; the test replaces it and removes it at the end"
fi

echo "== installing $deb"
installed=yes
apt install --no-install-recommends "$deb" >"$scratch/install.log" 2>&1 \
    || { cat "$scratch/install.log" >&2; fail "apt-get install failed"; }
[[ $(dpkg-query -W -f='${Status} ${Version}' "$package") == "install ok installed $version" ]] \
    || fail "dpkg does not report $package $version as installed"

owned=$(dpkg -L "$package")
for path in /usr/bin/$package /usr/share/applications/$package.desktop \
    /usr/share/icons/hicolor/{16x16,32x32,48x48,256x256}/apps/$package.png \
    /usr/share/icons/hicolor/scalable/apps/$package.svg /usr/share/man/man1/$package.1.gz; do
    grep -qxF "$path" <<<"$owned" || fail "the package does not install $path"
    [[ -f $path ]] || fail "$path is missing after the installation"
done
grep -qx '/usr/share/metainfo/.*\.metainfo\.xml' <<<"$owned" \
    || fail "the package installs no AppStream metadata"

echo "== starting the installed program under Xvfb"
timeout $((window_timeout + exit_timeout + 60)) \
    xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24 -nolisten tcp" \
    "$self" --in-x-session "$scratch" \
    || fail "the installed program did not show and close its window as expected"

echo "== removing the package"
apt purge "$package" >"$scratch/remove.log" 2>&1 \
    || { cat "$scratch/remove.log" >&2; fail "apt-get purge failed"; }
installed=no
if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'installed'; then
    fail "$package is still installed after apt-get purge"
fi
for path in $owned; do
    [[ -d $path || ! -e $path ]] || fail "$path is left after the package was removed"
done

echo "the package builds, installs, runs and removes cleanly"
