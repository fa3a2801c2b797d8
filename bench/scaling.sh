#!/bin/sh
# Builds Korvale in Release (with the stage benchmarks) and runs the scaling
# comparison: bench/scaling.sh [BUILD_DIR] [extra options of bench/scaling.py].
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-"$here/../build-release"}
[ $# -gt 0 ] && shift
cmake -S "$here/.." -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVALE_BUILD_GUI=OFF \
    -DKORVALE_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target korvale korvale_stage_bench >/dev/null
exec python3 "$here/scaling.py" --korvale "$build/korvale" "$@"
