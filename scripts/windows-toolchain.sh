#!/usr/bin/env bash
# Where scripts/build-windows-toolchain.sh keeps the Windows toolchain, and whether it is finished:
# the one place for both. The scripts source this file; run on its own it prints the folder and
# exits with 0 when the toolchain is ready, 1 when not (as bench/startup.py asks it).
# The suffix changes whenever scripts/build-windows-toolchain.sh configures Qt otherwise, so that a
# toolchain built the old way is never taken for the new one.
windows_toolchain=${PLATEIMPORTER_WINDOWS_TOOLCHAIN:-${XDG_CACHE_HOME:-$HOME/.cache}/vexa-plate-importer/windows-qt-5.15.8-r2}
# The toolchain script leaves it when its last step has finished.
windows_toolchain_ready_stamp=$windows_toolchain/stamps/ready

windows_toolchain_ready() { [[ -e $windows_toolchain_ready_stamp ]]; }

if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
    echo "$windows_toolchain"
    windows_toolchain_ready
fi
