#!/usr/bin/env bash
# Sets up what is missing, builds, and runs the whole test suite headless.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}

"$root/scripts/setup.sh" --tests

# The formatting is checked before the suite's minutes: clang-format takes a second for all files.
if git -C "$root" rev-parse --git-dir >/dev/null 2>&1; then
    unformatted=$(cd "$root" && git ls-files -z -- '*.cpp' '*.h' \
        | xargs -0 clang-format --dry-run 2>&1 \
        | sed -n 's/:[0-9]*:[0-9]*: warning: code should be clang-formatted.*//p' | sort -u)
    if [[ -n $unformatted ]]; then
        echo "These files differ from the formatting that .clang-format asks for:" >&2
        sed 's/^/    /' <<<"$unformatted" >&2
        echo "Format them with: cd $root && clang-format -i" $unformatted >&2
        exit 1
    fi
else
    echo "Not a git checkout: the formatting is not checked."
fi

export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software
ctest --test-dir "$build_dir" --output-on-failure --timeout 900 "$@"
