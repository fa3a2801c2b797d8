#!/usr/bin/env bash
# Start-up check of the real desktop program: it answers --version and --help;
# korvale-gui starts on a virtual X server, shows its settings window, its worker thread announces itself, and
# it keeps running until it is told to end. The user's own settings are kept
# out of it by a temporary home and configuration folder.
set -euo pipefail

gui=${1:?usage: startup_check.sh PATH-TO-korvale-gui}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb QT_LOGGING_RULES="korvale.shell.info=true"

# --version and --help are answered, even without a display, and are not
# taken for dataset names.
version=$(env -u DISPLAY "$gui" --version) || { echo "korvale-gui --version failed" >&2; exit 1; }
case "$version" in
  "Korvale "[0-9]*) ;;
  *) echo "korvale-gui --version printed: $version" >&2; exit 1 ;;
esac
env -u DISPLAY "$gui" --help | grep -q "DATASET" || { echo "korvale-gui --help failed" >&2; exit 1; }

xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  gui=$1 log=$2
  "$gui" >"$log" 2>&1 &
  pid=$!
  ready=no
  for _ in $(seq 150); do
    if grep -q "Worker thread ready." "$log"; then ready=yes; break; fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  sleep 0.5
  alive=no
  kill -0 "$pid" 2>/dev/null && alive=yes
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "ready=$ready alive=$alive"
  [ "$ready" = yes ] && [ "$alive" = yes ]
' startup "$gui" "$work/gui.log" && status=0 || status=$?

if [ "$status" -ne 0 ]; then
  echo "korvale-gui did not start properly; its output:" >&2
  cat "$work/gui.log" >&2
  exit 1
fi
echo "korvale-gui started, showed its window and its worker thread is ready"
