#!/bin/sh
# `korvale export` and `korvale settings` must work where no display exists,
# and `korvale plot` draws offscreen whatever platform the environment asks
# for: with QT_QPA_PLATFORM=xcb and no DISPLAY any GUI start-up would fail.
set -eu
korvale="$1"
results="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"
unset DISPLAY WAYLAND_DISPLAY || true
export QT_QPA_PLATFORM=xcb
"$korvale" export "$results" --format json --out "$work/r.json"
"$korvale" export "$results" --format csv > "$work/r.csv"
"$korvale" settings list > /dev/null
"$korvale" plot "$results" --out "$work/r.png" --curves L,PCF
test -s "$work/r.json" && test -s "$work/r.csv" && test -s "$work/r.png"
echo "export, settings and plot ran without a display"
