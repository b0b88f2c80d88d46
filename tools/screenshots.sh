#!/usr/bin/env bash
# Takes a screenshot of every page of the wizard at its default size (640 x 375) under Xvfb and
# saves them as docs/screenshots/<page>.png.
#
# Usage: tools/screenshots.sh [<built vexa-plate-importer>]
#        tools/screenshots.sh --windows <built vexa-plate-importer.exe>
#   Without an argument it builds the wizard first (scripts/setup.sh --tests, into $BUILD_DIR or
#   build/). SCREENSHOT_DIR overrides the output folder. With --windows the Windows executable runs
#   under wine in prefixes made by wineboot, with the fonts of a Windows machine
#   (tools/wine-standard-fonts.sh), and the pictures go to docs/screenshots/windows/.
#
# Two runs against sandbox prefixes (scripts/make-sandbox-prefix.sh):
#   1. with R27K-04's package installed earlier: intro, then "Change" and a folder picked in the
#      folder chooser (the toolkit's own QML dialog, since no platform dialog exists under Xvfb)
#      for the confirmation, "Revert", "Next", "Import", the overwrite prompt, "Continue", the
#      completion page;
#   2. with a folder in place of H27K-01's package, so that its copy fails: the failure page.
# Clicks go to points worked out from the layout at the default size; everything is bounded by
# timeouts and every process started here is ended here.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
windows=0
if [[ ${1:-} == --windows ]]; then
    windows=1
    shift
    (($#)) || { echo "usage: $0 --windows <vexa-plate-importer.exe>" >&2; exit 2; }
fi
out=${SCREENSHOT_DIR:-$root/docs/screenshots}
((windows)) && out=${SCREENSHOT_DIR:-$root/docs/screenshots/windows}

if (($#)); then
    importer=$(realpath "$1")
else
    "$root/scripts/setup.sh" --tests
    importer=$(cd "${BUILD_DIR:-$root/build}" && pwd)/src/vexa-plate-importer
fi
[[ -x $importer || ($windows == 1 && -f $importer) ]] || { echo "no wizard at $importer" >&2; exit 1; }
for tool in Xvfb xdotool import; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: scripts/setup.sh --tests" >&2; exit 1; }
done

# A fixed folder, so that the path picked in the folder chooser reads the same in every picture.
work=${TMPDIR:-/tmp}/vexa-plate-importer-screenshots
if [[ -e $work ]]; then
    [[ -e $work/.screenshots ]] || { echo "$work exists and is not ours" >&2; exit 1; }
    rm -rf -- "$work"
fi
mkdir -m 700 "$work"
touch "$work/.screenshots"

xvfb_pid= wizard_pid=
cleanup() {
    set +e
    [[ -n $wizard_pid ]] && kill -KILL "$wizard_pid" 2>/dev/null
    if ((windows)); then
        for prefix in "$work"/prefix-*; do
            [[ -d $prefix ]] && WINEPREFIX=$prefix wineserver -k 2>/dev/null
        done
    fi
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf -- "$work"
}
trap cleanup EXIT

# Nothing of the real home: the folder chooser opens in this one.
export HOME=$work/home USER=${USER:-$(id -un)} XDG_RUNTIME_DIR=$work/runtime
export XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache XDG_DATA_HOME=$HOME/.local/share
# The software renderer draws the same pixels on every run (OpenGL under Xvfb varies by a shade),
# so pictures taken again change in git only when the wizard's look has.
export QT_QPA_PLATFORM=xcb QT_QUICK_BACKEND=software LC_ALL=C.UTF-8
mkdir -p "$HOME/VEXA2 backup"
mkdir -m 700 "$XDG_RUNTIME_DIR"

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" \
    >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    [[ -s $work/display ]] && break
    sleep 0.1
done
[[ -s $work/display ]] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(tr -d '\n' <"$work/display")

# Points in window coordinates. The page area keeps 15 px from the window's left, right and bottom
# edges; its top lies about 122 px down (logo top 40, logo 51 tall, date line, 15).
next=(574 340)      # "Next" and "Import": right and bottom margins 10, 81 px wide
finish=(580 330)    # "Finish": right and bottom margins 20
change=(573 243)    # "Change": right margin 10, level with the path field
((windows)) && change=(573 218)  # Windows' dialog font is smaller than Linux' default one
continue=(468 293)  # the confirmations' "Continue": box of two thirds of the page, centred
revert=(371 293)    # "Revert" / "Skip": left of "Continue"

wizard_window=
find_window() { # title regex -> window id, waiting up to 30 s
    local id
    for _ in $(seq 300); do
        if id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1) && [[ -n $id ]]; then
            echo "$id"
            return
        fi
        sleep 0.1
    done
    echo "no window named $1" >&2
    return 1
}

click() { # window x y
    xdotool mousemove --window "$1" "$2" "$3" click 1
    xdotool mousemove --window "$1" 2 2
}

settle() { # until two grabs 0.2 s apart are equal: page transitions slide
    local previous= current
    for _ in $(seq 50); do
        current=$(import -window "$wizard_window" rgb:- | md5sum)
        [[ $current == "$previous" ]] && return
        previous=$current
        sleep 0.2
    done
    echo "the window did not settle" >&2
    return 1
}

shot() { # page name
    sleep 0.3
    settle
    import -window "$wizard_window" -strip -define png:exclude-chunks=date,time "$out/$1.png"
    echo "$out/$1.png"
}

wait_log() { # fixed text that the update log will hold
    for _ in $(seq 300); do
        grep -qF -- "$1" "$run"/*_updateLog.log 2>/dev/null && return
        sleep 0.1
    done
    echo "the update log never showed: $1" >&2
    return 1
}

start() { # run name; prepares $prefix first
    run=$work/$1
    mkdir -p "$run"
    if ((windows)); then
        (cd "$run" && WINEDEBUG=-all exec wine "$importer" >"$run/output.log" 2>&1) &
    else
        (cd "$run" && exec "$importer" >"$run/output.log" 2>&1) &
    fi
    wizard_pid=$!
    wizard_window=$(find_window '^Tessaron VEXA2 Plate Importer$')
}

finish() {
    xdotool mousemove --window "$wizard_window" "${finish[@]}" click 1
    for _ in $(seq 150); do
        kill -0 "$wizard_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$wizard_pid" 2>/dev/null && { echo "the wizard did not end after Finish" >&2; return 1; }
    wait "$wizard_pid" || { echo "the wizard ended with $?" >&2; return 1; }
    wizard_pid=
}

plates() { echo "$WINEPREFIX/drive_c/Program Files (x86)/QNT Veridalis/Tessaron/VEXA2/Plates"; }

sandbox() { # prefix folder: a sandbox, under --windows one that wineboot made
    "$root/scripts/make-sandbox-prefix.sh" "$1"
    if ((windows)); then
        WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY= wineboot -i >/dev/null 2>&1
        wineserver --wait
        # The sandbox's own dosdevices kept wineboot from mapping Z: to the root, where the wizard's
        # working folder is.
        [[ -e $WINEPREFIX/dosdevices/z: ]] || ln -s / "$WINEPREFIX/dosdevices/z:"
        "$root/tools/wine-standard-fonts.sh"
        mkdir -p "$WINEPREFIX/drive_c/users/$USER/vexa2 backup"
    fi
}

pick_folder() { # in the folder chooser that "Change" opened
    if ((windows)); then
        # Wine's own chooser opens in the user's home; a click gives its name field the keyboard
        # (there is no window manager), and the name is typed without shifted characters.
        chooser=$(find_window '^Select Folder$')
        sleep 1.5
        eval "$(xdotool getwindowgeometry --shell "$chooser")"
        click "$chooser" $((WIDTH - 200)) $((HEIGHT - 43))
        xdotool type --delay 30 "vexa2 backup"
        xdotool key Return
        # Wine repaints the wizard's window only a while after the modal chooser has gone.
        for _ in $(seq 100); do
            [[ $(import -window "$wizard_window" -format '%[fx:mean>0.05]' info:) == 1 ]] && break
            sleep 0.2
        done
        return
    fi
    chooser=$(find_window '^Please choose Vexa installation directory$')
    sleep 0.5
    click "$chooser" 140 76  # the first (only) folder in the home folder
    eval "$(xdotool getwindowgeometry --shell "$chooser")"
    click "$chooser" $((WIDTH - 42)) $((HEIGHT - 17))  # "Choose", at the chooser's lower right
}

mkdir -p "$out"

# Run 1: every page of a whole import.
export WINEPREFIX=$work/prefix-import
sandbox "$WINEPREFIX"
install -m 444 "$root/src/assets/PlateDefinitions/R27K-04-0201.PlateDefinition" "$(plates)/"
start import
shot intro
click "$wizard_window" "${change[@]}"
pick_folder
shot intro-folder-confirmation
click "$wizard_window" "${revert[@]}"
click "$wizard_window" "${next[@]}"
shot selection
click "$wizard_window" "${next[@]}"
wait_log "Does file Exist: true"
shot progress-overwrite-prompt
click "$wizard_window" "${continue[@]}"
wait_log "Final file: "
shot completion
finish

# Run 2: a folder stands where the second package goes, so its copy fails.
export WINEPREFIX=$work/prefix-failure
sandbox "$WINEPREFIX"
mkdir "$(plates)/H27K-01-0201.PlateDefinition"
start failure
click "$wizard_window" "${next[@]}"
settle
click "$wizard_window" "${next[@]}"
wait_log "Does file Exist: true"
settle
click "$wizard_window" "${continue[@]}"
wait_log "FAIL: failed on file"
shot failure
finish
