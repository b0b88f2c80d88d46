#!/usr/bin/env bash
# Gives the Wine prefix $WINEPREFIX the font that Windows' dialog font "MS Shell Dlg 2" stands
# for: Tahoma, from Debian's fonts-wine. Debian's Wine leaves its own Tahoma out of new prefixes,
# so Qt's default font falls back to the first family installed, which on a machine with the
# DejaVu fonts is "DejaVu Math TeX Gyre": text three times as tall as Windows draws it.
set -euo pipefail

: "${WINEPREFIX:?WINEPREFIX must name the prefix}"
fonts=/usr/share/wine/fonts
[[ -f $fonts/tahoma.ttf ]] || { echo "$fonts/tahoma.ttf is missing: install fonts-wine" >&2; exit 1; }

cp "$fonts/tahoma.ttf" "$fonts/tahomabd.ttf" "$WINEPREFIX/drive_c/windows/Fonts/"
# Inside drive_c, since a prefix need not map the Linux root to a drive.
registry=plateimporter-fonts.reg
trap 'rm -f "$WINEPREFIX/drive_c/$registry"' EXIT
printf '%s\r\n' 'REGEDIT4' '' \
    '[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\Fonts]' \
    '"Tahoma (TrueType)"="tahoma.ttf"' '"Tahoma Bold (TrueType)"="tahomabd.ttf"' \
    >"$WINEPREFIX/drive_c/$registry"
WINEDEBUG=-all wine regedit /S "C:\\$registry"
wineserver --wait
