#!/usr/bin/env bash
# Runs a Windows program under Wine in the prefix $WINEPREFIX, which the test set-up points into
# the build tree. The first caller makes the prefix with wineboot (about 10 s); a lock keeps
# callers that start together from making it twice.
set -euo pipefail

: "${WINEPREFIX:?WINEPREFIX must name the test prefix}"
export WINEPREFIX WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
wine=$(command -v wine64 || command -v wine)

mkdir -p "$(dirname "$WINEPREFIX")"
(
    flock 9
    if [[ ! -f $WINEPREFIX/.plateimporter-ready ]]; then
        rm -rf "$WINEPREFIX"
        "$wine" wineboot --init >/dev/null 2>&1
        wineserver --wait 2>/dev/null || "$(dirname "$wine")/wineserver" --wait || true
        touch "$WINEPREFIX/.plateimporter-ready"
    fi
) 9>"$WINEPREFIX.lock"

exec "$wine" "$@"
