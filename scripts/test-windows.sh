#!/usr/bin/env bash
# Builds the Windows executable and the test suite as Windows programs (scripts/build-windows.sh),
# and the Windows bench programs as bench/startup.py --windows builds them, so that their build
# cannot break unseen. Then runs the suite under Wine, in a prefix that the run makes with wineboot
# inside the build tree, on a virtual X display. Arguments go to ctest.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build-windows}

# fonts-wine holds the Tahoma that tools/wine-standard-fonts.sh gives the test prefixes.
packages=(wine wine64 xvfb xauth xdotool x11-utils imagemagick python3-pefile fonts-wine
          fonts-dejavu-core)
"$root/scripts/install-missing-packages.sh" "${packages[@]}"

BUILD_DIR=$build_dir "$root/scripts/build-windows.sh"

source "$root/scripts/windows-toolchain.sh"
bench_dir=${BENCH_WINDOWS_BUILD_DIR:-$root/build-bench-windows}
PLATEIMPORTER_WINDOWS_TOOLCHAIN=$windows_toolchain cmake -S "$root/bench" -B "$bench_dir" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/windows-toolchain.cmake" -DCMAKE_BUILD_TYPE=Release
cmake --build "$bench_dir" --parallel "$(nproc)"

export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software
xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir "$build_dir" --output-on-failure --timeout 900 "$@"
