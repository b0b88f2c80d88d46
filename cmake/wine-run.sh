#!/usr/bin/env bash
# Runs a Windows program under Wine in the prefix $WINEPREFIX, which the test set-up points into
# the build tree. The first caller makes the prefix with wineboot (about 10 s); a lock keeps
# callers that start together from making it twice. A folder that this script did not make is
# never used, let alone removed: the tests empty folders in the prefix they run in.
set -euo pipefail

: "${WINEPREFIX:?WINEPREFIX must name the test prefix}"
export WINEPREFIX WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

mkdir -p "$(dirname "$WINEPREFIX")"
(
    flock 9
    if [[ ! -f $WINEPREFIX/.plateimporter-ready ]]; then
        if [[ -e $WINEPREFIX && ! -f $WINEPREFIX/.plateimporter-making ]]; then
            echo "$WINEPREFIX exists but was not made for the tests; not using it" >&2
            exit 1
        fi
        # What an interrupted run left is made again.
        rm -rf "$WINEPREFIX"
        mkdir -p "$WINEPREFIX"
        touch "$WINEPREFIX/.plateimporter-making"
        wine wineboot --init >/dev/null 2>&1
        wineserver --wait
        "$(dirname "${BASH_SOURCE[0]}")/../tools/wine-standard-fonts.sh"
        touch "$WINEPREFIX/.plateimporter-ready"
    fi
    # A second drive letter, D:, for imports into an installation that is not on C:.
    if [[ ! -e $WINEPREFIX/dosdevices/d: ]]; then
        mkdir -p "$WINEPREFIX/drive_d"
        ln -s ../drive_d "$WINEPREFIX/dosdevices/d:"
    fi
) 9>"$WINEPREFIX.lock"

# Wine keeps Qt's variables (QT_*) of the Linux side away from Windows programs, but passes
# WINEQT_* on as QT_*.
while IFS= read -r name; do
    export "WINE$name=${!name}"
done < <(compgen -e | grep '^QT_' || true)

# Debian's wine wrapper warns on every start that the 32-bit loader is missing; the tests need
# only the 64-bit one.
if [[ -x /usr/lib/wine/wine64 ]]; then
    exec /usr/lib/wine/wine64 "$@"
fi
exec wine "$@"
