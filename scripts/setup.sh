#!/usr/bin/env bash
# Installs the Debian 12 packages Korvale needs to build and test, skipping
# the package index refresh when everything is already there. Runs as root or
# through sudo.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config python3 clang-format
  qt6-base-dev qt6-multimedia-dev libcli11-dev
  qt6-charts-dev qt6-svg-dev fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool locales
  # The results window's 3-D view: Qt Quick 3D in a QQuickWidget (its CMake
  # package wants the shader tools' development files), the QML modules its
  # scene imports, and Mesa's software OpenGL for Xvfb (xdotool drives the
  # program in the end-to-end check).
  qt6-declarative-dev qt6-quick3d-dev qt6-shadertools-dev
  qml6-module-qtquick qml6-module-qtquick-window qml6-module-qtqml-workerscript
  qml6-module-quick3d qml6-module-quick3d-helpers libgl1-mesa-dri
  # Imports of TIFF label images (libtiff), and the import tests' and
  # benchmark's reference (Debian's Python with scikit-image and tifffile).
  libtiff-dev python3-skimage python3-tifffile python3-numpy
  # The summary table's read check in the suite.
  python3-pandas
  # The fuzz targets (libFuzzer with the sanitizers).
  clang-14 libclang-rt-14-dev
  # The Debian package (`--target package`) and its checks: man pages from
  # --help, the completion's test, the package's dependencies and lint, the
  # desktop entry and metainfo validators; the study workflow (workflow/).
  help2man bash-completion dpkg-dev fakeroot file lintian desktop-file-utils appstream
  snakemake
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# The tests check that reports do not change under a comma-decimal locale.
need_locale=0
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  need_locale=1
fi

if [ ${#missing[@]} -eq 0 ] && [ $need_locale -eq 0 ]; then
  echo "setup: all build packages are installed"
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "setup: these packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  "${as_root[@]}" apt-get update -q
  "${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
if [ $need_locale -eq 1 ]; then
  echo "setup: generating the de_DE.UTF-8 locale for the locale tests"
  "${as_root[@]}" sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | "${as_root[@]}" tee -a /etc/locale.gen >/dev/null
  "${as_root[@]}" locale-gen >/dev/null
fi
