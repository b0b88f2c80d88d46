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

# The wizard's own choice ($WINEPREFIX; else the prefix of the user's own that holds the
# installation, ~/.wine or one of a Wine front end, and of several the one used last; else
# ~/.wine), asked from the build rather than worked out here a second time. Its values come with
# "\" and control characters escaped, since a folder's name may hold a line feed.
prefix=
found=
holds=0
holding=()
refused=
while IFS= read -r line; do
    printf -v value '%b' "${line#*=}"
    case ${line%%=*} in
    prefix) prefix=$value ;;
    found) found=$value ;;
    holds) holds=$value ;;
    holding) holding+=("$value") ;;
    refused) refused=$value ;;
    esac
done < <("$build_dir/tools/findwineprefix/vexa-find-wine-prefix")

# Wine itself refuses such a prefix, and so does the wizard: it would install nothing there.
if [[ -n $refused ]]; then
    echo "$refused." >&2
    echo "The wizard writes nothing into that Wine prefix; not started." >&2
    exit 1
fi

if ((holds)); then
    if [[ $found == several ]]; then
        echo "Several Wine prefixes hold an installation of the target software:"
        printf '    %s\n' "${holding[@]}"
        echo "The wizard takes the one whose VEXA2.ini changed last, as it does itself."
    fi
    echo "Importing into the installation in the Wine prefix $prefix."
    working_folder=$PWD
else
    sandbox=$build_dir/sandbox-prefix
    working_folder=$build_dir/sandbox-logs
    "$root/scripts/make-sandbox-prefix.sh" --fresh "$sandbox"
    mkdir -p "$working_folder"
    cat <<EOF
The Wine prefix $prefix holds no installation of the target software
(no folder "C:\\Program Files (x86)\\QNT Veridalis\\Tessaron\\VEXA2" with "Plates" in it)$(
        [[ $found == environment ]] || echo ", and no
prefix of Bottles, PlayOnLinux, Lutris or CrossOver that you own does either").
The wizard runs against a sandbox instead: a stand-in installation and VEXA2.ini in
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
