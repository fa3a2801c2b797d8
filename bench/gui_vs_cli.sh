#!/usr/bin/env bash
# Times the same analyses through `korvale run` and through `korvale-gui` (on
# a virtual X server this script starts, Begin pressed by the test-only
# --begin-now switch, the program quitting after the completed run), and
# prints both times, their ratio and whether the reports are byte-identical.
# Both programs use every core. Datasets: examples/granite_prism.Int and a
# generated one of COUNT crystals (default 3000, bench/make_dataset.py). Each
# is run REPEAT times (default 5) through both programs in turn, and the
# fastest time of each counts, so that other load on the machine weighs as
# little as possible.
#
#   bash bench/gui_vs_cli.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-"$here/../build-gui-bench"}
count=${COUNT:-3000}
repeat=${REPEAT:-5}

cmake -S "$here/.." -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVALE_BUILD_TESTS=OFF \
    >/dev/null
cmake --build "$build" --target korvale korvale-gui >/dev/null

work=$(mktemp -d)
xvfb_pid=
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# A settings store of the benchmark's own (defaults, no completion sound).
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$work/cli" "$work/gui" && chmod 700 "$XDG_RUNTIME_DIR"
"$build/korvale" settings set playSoundWhenDone NO >/dev/null

cp "$here/../examples/granite_prism.Int" "$work/cli/"
python3 "$here/make_dataset.py" "$count" "$work/cli/generated_$count.Int"
cp "$work/cli/"*.Int "$work/gui/"

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")" QT_QPA_PLATFORM=xcb

now() { date +%s.%N; }
echo "fastest of $repeat runs each:"
printf '%-28s %10s %10s %7s  %s\n' dataset "cli (s)" "gui (s)" ratio reports
status=0
for dataset in granite_prism.Int "generated_$count.Int"; do
    cli= gui=
    for _ in $(seq "$repeat"); do
        start=$(now)
        "$build/korvale" run --quiet "$work/cli/$dataset" >/dev/null
        cli=$(awk -v a="$(now)" -v b="$start" -v m="$cli" 'BEGIN { t = a - b; print (m == "" || t < m) ? t : m }')

        start=$(now)
        if ! timeout 1800 "$build/src/shell/korvale-gui" --begin-now "$work/gui/$dataset" \
            >"$work/gui.log" 2>&1; then
            echo "korvale-gui failed on $dataset:" >&2
            cat "$work/gui.log" >&2
            exit 1
        fi
        gui=$(awk -v a="$(now)" -v b="$start" -v m="$gui" 'BEGIN { t = a - b; print (m == "" || t < m) ? t : m }')
    done

    report=${dataset%.Int}.Korvale
    if cmp -s "$work/cli/$report" "$work/gui/$report"; then
        same=identical
    else
        same=DIFFERENT
        status=1
    fi
    printf '%-28s %10.2f %10.2f %6.2fx  %s\n' "$dataset" "$cli" "$gui" \
        "$(awk -v a="$gui" -v b="$cli" 'BEGIN { print a / b }')" "$same"
done
exit $status
