#!/usr/bin/env bash
# Makes a folder shaped like a Wine prefix that holds a stand-in installation of the target
# software, for trying the wizard without one:
#
#   <folder>/drive_c/Program Files (x86)/QNT Veridalis/Tessaron/VEXA2/{Plates,Help}
#   <folder>/dosdevices/c: -> ../drive_c
#   <folder>/drive_c/users/<user>/AppData/Roaming/Veridalis/Tessaron/VEXA2/VEXA2.ini
#
# The wizard only needs this shape, so Wine itself is not run. <user> is $USER (else the login
# name), the name under which the wizard looks for VEXA2.ini.
#
# Usage: scripts/make-sandbox-prefix.sh [--fresh] <folder>
#   --fresh  first removes a sandbox made earlier in <folder> (and nothing else: a folder that this
#            script did not make is refused)
set -euo pipefail

fresh=0
if [[ ${1:-} == --fresh ]]; then
    fresh=1
    shift
fi
if (($# != 1)); then
    echo "usage: $0 [--fresh] <folder>" >&2
    exit 2
fi
prefix=$1
marker=$prefix/.vexa-plate-importer-sandbox

if [[ -e $prefix ]]; then
    if [[ ! -e $marker ]] && [[ -n $(ls -A "$prefix") ]]; then
        echo "$prefix exists and is not a sandbox made by $0; leaving it alone" >&2
        exit 1
    fi
    if ((fresh)); then
        rm -rf -- "$prefix"
    fi
fi

user=${USER:-$(id -un)}
installation="$prefix/drive_c/Program Files (x86)/QNT Veridalis/Tessaron/VEXA2"
config_folder="$prefix/drive_c/users/$user/AppData/Roaming/Veridalis/Tessaron/VEXA2"

mkdir -p "$installation/Plates" "$installation/Help" "$config_folder" "$prefix/dosdevices"
touch "$marker"
ln -sfn ../drive_c "$prefix/dosdevices/c:"

# As the target software leaves it: Windows line ends, and a plate that the import withdraws.
if [[ ! -e $config_folder/VEXA2.ini ]]; then
    printf '%s\r\n' \
        '[General]' \
        'Language=en' \
        'PlateNames=G27S-01 - Plate for Algal Cells/Manifold KR/G27S-01-0201.PlateDefinition' \
        > "$config_folder/VEXA2.ini"
fi
