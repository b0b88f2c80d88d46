#!/usr/bin/env bash
# Signs the Windows executable with Authenticode (Debian's osslsigncode), for the elevation prompt
# to name a verified publisher instead of "Unknown".
#
#   scripts/sign-windows.sh [EXECUTABLE]      default: build-windows/src/vexa-plate-importer.exe
#
# Reads everything secret from the environment or from files, never from the command line, where
# every user of the machine could read it:
#   PLATEIMPORTER_SIGN_PKCS12           the certificate with its private key (a .p12 or .pfx file)
#   PLATEIMPORTER_SIGN_PASSWORD_FILE    a file that holds its password, or
#   PLATEIMPORTER_SIGN_PASSWORD         the password itself
#   PLATEIMPORTER_SIGN_TIMESTAMP_URL    optional: an RFC 3161 time-stamp server, so that the
#                                       signature stays valid after the certificate expires
#
# The executable must still be the one that its checksum file (written by scripts/build-windows.sh)
# names: what is signed is then known to be the reproducible build. The signed copy goes to
# signed/vexa-plate-importer.exe beside it, with a checksum file of its own.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
executable=${1:-$root/build-windows/src/vexa-plate-importer.exe}
folder=$(cd "$(dirname "$executable")" && pwd)
name=$(basename "$executable")
signed_folder=$folder/signed

"$root/scripts/install-missing-packages.sh" osslsigncode

: "${PLATEIMPORTER_SIGN_PKCS12:?names no certificate (a PKCS#12 file)}"
[[ -r $PLATEIMPORTER_SIGN_PKCS12 ]] || { echo "Cannot read $PLATEIMPORTER_SIGN_PKCS12" >&2; exit 1; }
if [[ -z ${PLATEIMPORTER_SIGN_PASSWORD_FILE:-} && -z ${PLATEIMPORTER_SIGN_PASSWORD+set} ]]; then
    echo "No password: set PLATEIMPORTER_SIGN_PASSWORD_FILE or PLATEIMPORTER_SIGN_PASSWORD" >&2
    exit 1
fi

if ! (cd "$folder" && sha256sum --check --status "$name.sha256" 2>/dev/null); then
    echo "$executable does not match $name.sha256: sign only what scripts/build-windows.sh built" >&2
    exit 1
fi

options=(sign -pkcs12 "$PLATEIMPORTER_SIGN_PKCS12" -h sha256 -n "Tessaron VEXA2 Plate Importer")
if [[ -n ${PLATEIMPORTER_SIGN_TIMESTAMP_URL:-} ]]; then
    options+=(-ts "$PLATEIMPORTER_SIGN_TIMESTAMP_URL")
fi
mkdir -p "$signed_folder"
rm -f "$signed_folder/$name" "$signed_folder/$name.sha256"
# A failed signing leaves nothing that could pass for a signed build.
partial=$signed_folder/.$name.partial
trap 'rm -f "$partial"' EXIT
# The password reaches osslsigncode through a file or its standard input; printf is a shell
# builtin, so it never shows in a process list either.
if [[ -n ${PLATEIMPORTER_SIGN_PASSWORD_FILE:-} ]]; then
    osslsigncode "${options[@]}" -readpass "$PLATEIMPORTER_SIGN_PASSWORD_FILE" \
        -in "$executable" -out "$partial" >/dev/null
else
    printf '%s' "$PLATEIMPORTER_SIGN_PASSWORD" \
        | osslsigncode "${options[@]}" -readpass - -in "$executable" -out "$partial" >/dev/null
fi
mv "$partial" "$signed_folder/$name"
(cd "$signed_folder" && sha256sum "$name" >"$name.sha256")
echo "Signed $signed_folder/$name"
echo "       $(cat "$signed_folder/$name.sha256")"
