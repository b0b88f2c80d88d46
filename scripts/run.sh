#!/usr/bin/env bash
# Sets up what is missing, builds, and starts the wizard.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}

"$root/scripts/setup.sh"
exec "$build_dir/src/vexa-plate-importer" "$@"
