#!/usr/bin/env bash
# Fuzzes the PlateNames rewrite for the given number of seconds (default 60) with libFuzzer.
#
#   fuzz/run.sh [SECONDS]
#
# Builds the fuzzer with clang into $FUZZ_BUILD_DIR (default build-fuzz/), starts from the
# committed seed corpus and keeps what it learns in the build folder, so the committed corpus only
# changes when someone copies inputs into it on purpose. Exits non-zero on a finding and names the
# input that shows it.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-60}
build_dir=${FUZZ_BUILD_DIR:-$root/build-fuzz}

if [[ ! $seconds =~ ^[0-9]+$ ]] || ((seconds < 1)); then
    echo "usage: fuzz/run.sh [SECONDS]" >&2
    exit 2
fi
clang=${FUZZ_CXX:-$(command -v clang++ || true)}
if [[ -z $clang ]]; then
    echo "fuzz/run.sh: clang++ with libFuzzer is needed (scripts/setup.sh --tests installs it)" >&2
    exit 1
fi

cmake -S "$root/fuzz" -B "$build_dir" -DCMAKE_CXX_COMPILER="$clang" >/dev/null
cmake --build "$build_dir" --parallel "$(nproc)"

fuzzer=$build_dir/platenamesrewrite_fuzzer
corpus=$build_dir/corpus
artifacts=$build_dir/artifacts
mkdir -p "$corpus" "$artifacts"

status=0
"$fuzzer" -max_total_time="$seconds" -max_len=16384 -timeout=10 -use_value_profile=1 \
    -print_final_stats=1 -dict="$root/fuzz/platenamesrewrite.dict" \
    -artifact_prefix="$artifacts/" "$corpus" "$root/fuzz/corpus/platenamesrewrite" || status=$?

if ((status != 0)); then
    echo >&2
    echo "fuzz/run.sh: the rewrite failed on an input kept in $artifacts/." >&2
    echo "Reproduce with: $fuzzer <input>; then add the input as a row of" >&2
    echo "autotests/fileoperations/platenamesrewritetest.cpp." >&2
fi
exit "$status"
