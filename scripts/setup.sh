#!/usr/bin/env bash
# Installs the Debian packages that are missing for building (and, with --tests, for testing) the
# importer, then configures and builds it in build/.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}

packages=(
    cmake make g++ pkg-config
    qtbase5-dev qtdeclarative5-dev qtdeclarative5-dev-tools qtquickcontrols2-5-dev
    qml-module-qtquick2 qml-module-qtquick-window2 qml-module-qtquick-controls
    qml-module-qtquick-controls2 qml-module-qtquick-dialogs qml-module-qt-labs-folderlistmodel
    qml-module-qt-labs-settings
    # At run time: GTK's folder chooser, which screen readers can use, where no desktop names a
    # platform theme.
    qt5-gtk-platformtheme
    libyaml-cpp-dev dpkg-dev file
)
if [[ ${1:-} == --tests ]]; then
    packages+=(qml-module-qttest xvfb xauth xdotool x11-utils util-linux wine imagemagick
               python3 desktop-file-utils appstream libxml2-utils binutils-mingw-w64-x86-64
               libgl1-mesa-dri clang libclang-rt-14-dev clang-format libx11-6 fonts-dejavu-core locales
               python3-cairo python3-pil python3-pyatspi at-spi2-core dbus-x11 orca openbox)
fi

"$root/scripts/install-missing-packages.sh" "${packages[@]}"

cmake -S "$root" -B "$build_dir" ${CMAKE_ARGS:-}
cmake --build "$build_dir" --parallel "$(nproc)"
