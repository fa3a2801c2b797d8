#!/usr/bin/env bash
# The real desktop program opens a results file named on its command line in
# a results window, on a virtual X server, and quits from that window's File
# menu (Ctrl+Q). The results file is made by the command line from the
# bundled example; the user's own settings are kept out by a temporary home.
set -euo pipefail

gui=${1:?usage: open_check.sh KORVALE-GUI KORVALE EXAMPLES-DIR}
cli=${2:?}
examples=${3:?}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
cp "$examples/granite_prism.Int" "$work/"
"$cli" run --quiet --log-dir "$work" --set numEnvelopeRuns=3 "$work/granite_prism.Int"
export QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1

xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  gui=$1 results=$2 log=$3
  "$gui" "$results" >"$log" 2>&1 &
  pid=$!
  window=""
  for _ in $(seq 100); do
    window=$(xdotool search --name "granite_prism.Korvale.*Korvale Results" 2>/dev/null | head -1) || true
    [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  opened=no; [ -n "$window" ] && opened=yes
  quit=no
  if [ "$opened" = yes ]; then
    # A key sent while the window is still being set up can be lost (the
    # sanitizer build starts slowly), so it is sent again each second.
    for attempt in $(seq 100); do
      if [ $((attempt % 10)) -eq 1 ]; then
        xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
        xdotool key --clearmodifiers --window "$window" ctrl+q >/dev/null 2>&1 || true
      fi
      kill -0 "$pid" 2>/dev/null || { quit=yes; break; }
      sleep 0.1
    done
  fi
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "opened=$opened quit=$quit"
  [ "$opened" = yes ] && [ "$quit" = yes ]
' open_check "$gui" "$work/granite_prism.Korvale" "$work/gui.log" && status=0 || status=$?

if [ "$status" -ne 0 ]; then
  echo "korvale-gui did not open the results file and quit from its window; its output:" >&2
  cat "$work/gui.log" >&2
  exit 1
fi
echo "korvale-gui opened the results file in a results window and quit from its File menu"
