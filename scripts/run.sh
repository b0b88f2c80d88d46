#!/usr/bin/env bash
# Sets up what is missing, builds, and starts the wizard against the Wine prefix that holds the
# target software (the one the wizard itself finds), or, when there is none, against a sandbox of
# its own.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}

"$root/scripts/setup.sh"
build_dir=$(cd "$build_dir" && pwd)
importer=$build_dir/src/vexa-plate-importer

# The wizard's own choice ($WINEPREFIX; else ~/.wine, or the one prefix of a Wine front end that
# holds the installation), asked from the build rather than worked out here a second time.
prefix=
found=
holds=0
holding=()
while IFS='=' read -r key value; do
    case $key in
    prefix) prefix=$value ;;
    found) found=$value ;;
    holds) holds=$value ;;
    holding) holding+=("$value") ;;
    esac
done < <("$build_dir/src/vexa-find-wine-prefix")

if ((holds)); then
    if [[ $found == front-end ]]; then
        echo "Found the installation in the Wine prefix $prefix; the wizard finds it there too."
    fi
    echo "Importing into the installation in the Wine prefix $prefix."
    working_folder=$PWD
else
    sandbox=$build_dir/sandbox-prefix
    working_folder=$build_dir/sandbox-logs
    "$root/scripts/make-sandbox-prefix.sh" --fresh "$sandbox"
    mkdir -p "$working_folder"
    if [[ $found == several ]]; then
        echo "Several Wine prefixes hold an installation of the target software:"
        printf '    %s\n' "${holding[@]}"
        echo "The wizard would start in $prefix, which holds none, and leave the choice to"
        echo "\"Change\" on its first page."
    else
        cat <<EOF
The Wine prefix $prefix holds no installation of the target software
(no folder "C:\\Program Files (x86)\\QNT Veridalis\\Tessaron\\VEXA2")$(
            [[ $found == environment ]] || echo ", and no prefix of Bottles,
PlayOnLinux, Lutris or CrossOver does either").
EOF
    fi
    cat <<EOF
The wizard runs against a sandbox instead: a stand-in installation and VEXA2.ini in
    $sandbox
It is made afresh on every start; look there to see what an import did. To import into a real
installation, start this command with WINEPREFIX set to the Wine prefix that holds it, e.g.
    WINEPREFIX=${holding[0]:-\$HOME/.wine-vexa} scripts/run.sh
EOF
    export WINEPREFIX=$sandbox
fi

echo "The update log goes to $working_folder."
if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
    echo "No display is set (DISPLAY or WAYLAND_DISPLAY): the wizard needs a desktop session." >&2
fi
cd "$working_folder"
exec "$importer" "$@"
