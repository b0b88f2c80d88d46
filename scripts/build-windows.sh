#!/usr/bin/env bash
# Cross-builds vexa-plate-importer.exe into build-windows/ (BUILD_DIR moves it) with the toolchain
# that scripts/build-windows-toolchain.sh made, writes its checksum beside it and, when a
# certificate is given (see scripts/sign-windows.sh), signs it. Extra arguments go to CMake's
# configure step, for example -DBUILD_TESTING=OFF to build the executable alone.
#
# The same commit gives the same bytes in any folder at any time: the time stamps that the linker
# and the resource compiler write are the last commit's time (SOURCE_DATE_EPOCH, when not set).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build-windows}
source "$root/scripts/windows-toolchain.sh"

if ! windows_toolchain_ready; then
    echo "No Windows toolchain in $windows_toolchain: run scripts/build-windows-toolchain.sh first." >&2
    exit 1
fi

packages=(cmake make python3 g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64)
"$root/scripts/install-missing-packages.sh" "${packages[@]}"

if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
    SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null) || {
        echo "Not a git checkout: set SOURCE_DATE_EPOCH to the time of the source's last change." >&2
        exit 1
    }
fi
export SOURCE_DATE_EPOCH
echo "Time stamps in the executable: SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH ($(date -u -d "@$SOURCE_DATE_EPOCH" '+%F %T UTC'))"

PLATEIMPORTER_WINDOWS_TOOLCHAIN=$windows_toolchain cmake -S "$root" -B "$build_dir" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/windows-toolchain.cmake" -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build "$build_dir" --parallel "$(nproc)"

executable=$build_dir/src/vexa-plate-importer.exe
(cd "$(dirname "$executable")" && sha256sum vexa-plate-importer.exe >vexa-plate-importer.exe.sha256)
echo "Built $executable"
echo "      $(cat "$executable.sha256")"

if [[ -n ${PLATEIMPORTER_SIGN_PKCS12:-} ]]; then
    "$root/scripts/sign-windows.sh" "$executable"
else
    echo "Not signed: no certificate given (PLATEIMPORTER_SIGN_PKCS12; see scripts/sign-windows.sh)."
fi
