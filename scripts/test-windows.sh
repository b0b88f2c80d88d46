#!/usr/bin/env bash
# Builds the Windows executable and the test suite as Windows programs (scripts/build-windows.sh),
# then runs the suite under Wine, in a prefix that the run makes with wineboot inside the build
# tree, on a virtual X display. Arguments go to ctest.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build-windows}

# fonts-wine holds the Tahoma that tools/wine-standard-fonts.sh gives the test prefixes.
packages=(wine wine64 xvfb xauth xdotool x11-utils imagemagick python3-pefile fonts-wine
          fonts-dejavu-core)
"$root/scripts/install-missing-packages.sh" "${packages[@]}"

BUILD_DIR=$build_dir "$root/scripts/build-windows.sh"

export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software
xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir "$build_dir" --output-on-failure --timeout 900 "$@"
