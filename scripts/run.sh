#!/usr/bin/env bash
# Sets up what is missing, builds, and starts the wizard against the user's Wine prefix, or, when
# that prefix holds no installation of the target software, against a sandbox of its own.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}

"$root/scripts/setup.sh"
build_dir=$(cd "$build_dir" && pwd)
importer=$build_dir/src/vexa-plate-importer

prefix=${WINEPREFIX:-$HOME/.wine}
installation='Program Files (x86)/QNT Veridalis/Tessaron/VEXA2'

if [[ -d "$prefix/dosdevices/c:/$installation" ]]; then
    echo "Importing into the installation in the Wine prefix $prefix."
    working_folder=$PWD
else
    sandbox=$build_dir/sandbox-prefix
    working_folder=$build_dir/sandbox-logs
    "$root/scripts/make-sandbox-prefix.sh" --fresh "$sandbox"
    mkdir -p "$working_folder"
    cat <<EOF
The Wine prefix $prefix holds no installation of the target software
(no folder "C:\\Program Files (x86)\\QNT Veridalis\\Tessaron\\VEXA2"), so the wizard runs against
a sandbox instead: a stand-in installation and VEXA2.ini in
    $sandbox
It is made afresh on every start; look there to see what an import did. To import into a real
installation, start this command with WINEPREFIX set to the Wine prefix that holds it, e.g.
    WINEPREFIX=\$HOME/.wine-vexa scripts/run.sh
EOF
    export WINEPREFIX=$sandbox
fi

echo "The update log goes to $working_folder."
if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
    echo "No display is set (DISPLAY or WAYLAND_DISPLAY): the wizard needs a desktop session." >&2
fi
cd "$working_folder"
exec "$importer" "$@"
