#!/usr/bin/env bash
# Builds the Windows toolchain once: a static, release Qt 5.15.8 for x86_64-w64-mingw32, made from
# Debian's source packages with Debian's mingw-w64 (posix threads). Nothing is installed into the
# repository; everything lives in the cache folder:
#
#   ${PLATEIMPORTER_WINDOWS_TOOLCHAIN:-~/.cache/vexa-plate-importer/windows-qt-5.15.8-r2}
#   (scripts/windows-toolchain.sh says where)
#     qt/          the installed Qt (what cmake/windows-toolchain.cmake points at)
#     src/         unpacked sources      build/   build trees      stamps/   finished steps
#
# Run again with everything built, it ends in seconds; interrupted, it goes on where it stopped
# (each step leaves a stamp when it finished, and make resumes inside a build tree).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/windows-toolchain.sh"
cache=$windows_toolchain
jobs=${JOBS:-$(nproc)}
qt=$cache/qt
stamps=$cache/stamps
third_party=${PLATEIMPORTER_THIRD_PARTY:-$root/../shared/third-party}

mkdir -p "$cache/src" "$cache/build" "$stamps"
started=$SECONDS

say() { printf '[%s] %s\n' "$(date +%H:%M:%S)" "$*"; }
done_step() { [[ -e $stamps/$1 ]]; }
mark_done() { touch "$stamps/$1"; }

# --- Packages -------------------------------------------------------------------------------------
packages=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
          g++ make perl python3 dpkg-dev xz-utils)
"$root/scripts/install-missing-packages.sh" "${packages[@]}"

# Qt's win32-g++ spec calls x86_64-w64-mingw32-g++; Debian points that name at the win32 thread
# model by default, which has no std::thread. Qt needs the posix one, so the build gets its own
# names for the posix compilers.
wrappers=$cache/bin
mkdir -p "$wrappers"
for tool in gcc g++; do
    ln -sf "/usr/bin/x86_64-w64-mingw32-$tool-posix" "$wrappers/x86_64-w64-mingw32-$tool"
done
export PATH="$wrappers:$PATH"

# --- Sources --------------------------------------------------------------------------------------
# A private apt configuration with deb-src entries made from the machine's own Debian sources, so
# the system's apt setup stays as it is.
apt_dir=$cache/apt
apt_options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/parts"
             -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
             -o "APT::Sandbox::User=root")
fetch_debian_sources() {
    mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
    : >"$apt_dir/sources.list"
    if [[ -f /etc/apt/sources.list ]]; then
        sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list >>"$apt_dir/sources.list"
    fi
    rm -f "$apt_dir/parts/"*.sources
    for file in /etc/apt/sources.list.d/*.sources; do
        [[ -e $file ]] || continue
        # Only stanzas of Debian's own archive: other vendors serve no sources.
        awk 'BEGIN { RS=""; ORS="\n\n" } /debian-archive-keyring/ { sub(/Types: deb/, "Types: deb-src"); print }' \
            "$file" >"$apt_dir/parts/$(basename "$file")"
    done
    apt-get "${apt_options[@]}" update
}

ensure_apt_lists() {
    compgen -G "$apt_dir/lists/*Sources*" >/dev/null || fetch_debian_sources
}

# unpack <stamp> <source package> <folder under src/>
unpack_debian() {
    local step=$1 package=$2 folder=$3
    done_step "$step" && return
    say "Fetching the Debian source package $package"
    ensure_apt_lists
    local work=$cache/src/.fetch-$package
    rm -rf "$work" "$cache/src/$folder"
    mkdir -p "$work"
    (cd "$work" && apt-get "${apt_options[@]}" source "$package")
    mv "$work"/"$package"-*/ "$cache/src/$folder"
    rm -rf "$work"
    mark_done "$step"
}

unpack_qtquickcontrols() {
    local step=unpack-qtquickcontrols
    done_step "$step" && return
    local work=$cache/src/.fetch-qtquickcontrols
    rm -rf "$work" "$cache/src/qtquickcontrols"
    mkdir -p "$work"
    say "Fetching the Debian source package qtquickcontrols-opensource-src"
    ensure_apt_lists
    if (cd "$work" && apt-get "${apt_options[@]}" source qtquickcontrols-opensource-src) 2>"$work.log"; then
        mv "$work"/qtquickcontrols-opensource-src-*/ "$cache/src/qtquickcontrols"
    else
        say "Not served ($(tail -n1 "$work.log")); using $third_party/qtquickcontrols-everywhere-src-5.15.8.tar.xz"
        rm -rf "$work"/*
        (cd "$third_party" && sha256sum --check --ignore-missing SHA256SUMS) \
            || { echo "The third-party tarball does not match SHA256SUMS" >&2; exit 1; }
        tar -xJf "$third_party/qtquickcontrols-everywhere-src-5.15.8.tar.xz" -C "$work"
        mv "$work"/qtquickcontrols-everywhere-src-5.15.8 "$cache/src/qtquickcontrols"
    fi
    rm -rf "$work" "$work.log"
    mark_done "$step"
}

# --- Modules --------------------------------------------------------------------------------------
# build_module <name> <configure command...>: configure once, then make and install; progress is
# the stamp names and make's own output (kept in build/<name>.log).
build_module() {
    local name=$1
    shift
    if done_step "install-$name"; then
        say "$name: already built"
        return
    fi
    local build=$cache/build/$name log=$cache/build/$name.log
    local module_started=$SECONDS
    mkdir -p "$build"
    if ! done_step "configure-$name"; then
        say "$name: configuring (log: $log)"
        (cd "$build" && "$@") >"$log" 2>&1 || { tail -n 40 "$log"; exit 1; }
        mark_done "configure-$name"
    fi
    say "$name: building with $jobs jobs"
    (cd "$build" && make -j"$jobs") >>"$log" 2>&1 || { tail -n 40 "$log"; exit 1; }
    say "$name: installing"
    (cd "$build" && make install) >>"$log" 2>&1 || { tail -n 40 "$log"; exit 1; }
    mark_done "install-$name"
    say "$name: done in $(((SECONDS - module_started) / 60)) min $(((SECONDS - module_started) % 60)) s"
}

unpack_debian unpack-qtbase qtbase-opensource-src qtbase
unpack_debian unpack-qtdeclarative qtdeclarative-opensource-src qtdeclarative
unpack_debian unpack-qtquickcontrols2 qtquickcontrols2-opensource-src qtquickcontrols2
unpack_qtquickcontrols

# Only what the wizard and its tests use. No widgets (the wizard is a QGuiApplication; the folder
# chooser is the platform's own dialog, which lives in the windows platform plugin). No OpenGL:
# Qt Quick then draws with its software renderer, which starts on every Windows machine, also on
# one without a 3D driver (a virtual machine, a remote desktop session).
# Debian's repack removed wintab and sqlite from src/3rdparty, hence no tablet events and no SQL.
# Nothing of this machine's cache folder may end up in the executable, so that a build elsewhere
# gives the same bytes: the prefix, which QtCore carries, is a fixed one (Qt is installed into the
# cache all the same, -extprefix), and the source file names that assertions carry are written
# from a fixed root. Modules built with qmake get the same flags.
file_names=(QMAKE_CFLAGS+=-ffile-prefix-map="$cache"=/windows-qt
            QMAKE_CXXFLAGS+=-ffile-prefix-map="$cache"=/windows-qt)
build_module qtbase "$cache/src/qtbase/configure" \
    -prefix /opt/vexa-plate-importer/qt-5.15.8 -extprefix "$qt" \
    -xplatform win32-g++ -device-option CROSS_COMPILE=x86_64-w64-mingw32- \
    -static -static-runtime -release -opensource -confirm-license \
    -nomake examples -nomake tests -no-compile-examples \
    -no-dbus -no-icu -no-openssl -no-widgets -no-opengl -no-direct2d \
    -no-feature-tabletevent -no-feature-sql -no-feature-vulkan \
    -qt-zlib -qt-pcre -qt-libpng -qt-libjpeg -qt-freetype -qt-harfbuzz "${file_names[@]}"

# mingw's headers make configure enable the Direct3D 12 scene graph plugin, which needs
# Microsoft's fxc.exe. QML debugging and profiling are of no use in a shipped wizard.
build_module qtdeclarative "$qt/bin/qmake" "${file_names[@]}" "$cache/src/qtdeclarative" -- \
    -no-feature-d3d12 -no-feature-qml-debug -no-feature-qml-profiler -no-feature-qml-preview \
    -no-feature-quick-particles -no-feature-quick-designer

build_module qtquickcontrols2 "$qt/bin/qmake" "${file_names[@]}" "$cache/src/qtquickcontrols2" -- \
    -no-feature-quickcontrols2-material -no-feature-quickcontrols2-universal \
    -no-feature-quickcontrols2-imagine -no-feature-quickcontrols2-fusion

build_module qtquickcontrols "$qt/bin/qmake" "${file_names[@]}" "$cache/src/qtquickcontrols"

touch "$windows_toolchain_ready_stamp"
say "Windows toolchain ready in $qt ($(((SECONDS - started) / 60)) min this run)"
