#!/usr/bin/env bash
# Cross-builds vexa-plate-importer.exe into build-windows/ (BUILD_DIR moves it) with the toolchain
# that scripts/build-windows-toolchain.sh made. Extra arguments go to CMake's configure step, for
# example -DBUILD_TESTING=OFF to build the executable alone.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build-windows}
toolchain=${PLATEIMPORTER_WINDOWS_TOOLCHAIN:-${XDG_CACHE_HOME:-$HOME/.cache}/vexa-plate-importer/windows-qt-5.15.8}

if [[ ! -e $toolchain/stamps/install-qtquickcontrols ]]; then
    echo "No Windows toolchain in $toolchain: run scripts/build-windows-toolchain.sh first." >&2
    exit 1
fi

packages=(cmake make python3 g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64)
"$root/scripts/install-missing-packages.sh" "${packages[@]}"

PLATEIMPORTER_WINDOWS_TOOLCHAIN=$toolchain cmake -S "$root" -B "$build_dir" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/windows-toolchain.cmake" -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build "$build_dir" --parallel "$(nproc)"
echo "Built $build_dir/src/vexa-plate-importer.exe"
