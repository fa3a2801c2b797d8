#!/usr/bin/env bash
# The Debian package as a user gets it: built with the build tree's CPack
# configuration (what `cmake --build BUILD --target package` runs), checked
# by lintian, desktop-file-validate and appstreamcli, unpacked with
# `dpkg-deb -x` into a temporary folder, and its programs run from there
# with the build and source trees hidden (a private mount namespace where
# one can be had), so that nothing of them is needed.
#   package_check.sh CPACK BUILD_DIR SOURCE_DIR PROJECT_VERSION
set -euo pipefail
cpack=$1 build=$2 source=$3 version=$4

fail() { echo "package: $*" >&2; exit 1; }
for tool in dpkg-deb dpkg-shlibdeps; do
  command -v $tool >/dev/null || { echo "$tool is missing (scripts/setup.sh installs it)" >&2; exit 77; }
done

work=$(mktemp -d /tmp/korvale-package.XXXXXX)
trap 'rm -rf "$work"' EXIT

# ---- build ------------------------------------------------------------------
"$cpack" --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$work/out/korvale_${version}_amd64.deb
[ -f "$deb" ] || fail "no $(basename "$deb") among: $(ls "$work/out")"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
case $depends in
  *libc6*) ;;
  *) fail "the library dependencies were not found (Depends: $depends)" ;;
esac

# ---- checkers -----------------------------------------------------------------
dpkg-deb -x "$deb" "$work/root"
root=$work/root
desktop=$root/usr/share/applications/korvale-gui.desktop
metainfo=$(ls "$root"/usr/share/metainfo/*.metainfo.xml)
if command -v lintian >/dev/null; then
  # Errors fail the package; warnings are shown.
  lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 ||
    { cat "$work/lintian.log" >&2; fail "lintian reports errors"; }
  grep -v "root privileges" "$work/lintian.log" >&2 || true
else
  echo "package: lintian not installed, not run" >&2
fi
if [ -f "$desktop" ]; then
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the desktop entry"
  fi
  if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects the metainfo"
  fi
  grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo's release is not $version"
  # Every screenshot is one of the pictures in docs/.
  for picture in $(grep -o 'screenshots/[^<]*' "$metainfo" | sed 's|screenshots/||'); do
    [ -f "$source/docs/$picture" ] || fail "the metainfo's screenshot $picture is not in docs/"
  done
  for size in 16x16 32x32 48x48 128x128 256x256 scalable; do
    ls "$root/usr/share/icons/hicolor/$size/apps/korvale."* >/dev/null ||
      fail "no $size icon"
  done
fi
for page in korvale korvale-gui; do
  [ -f "$root/usr/share/man/man1/$page.1.gz" ] || [ ! -f "$desktop" -a $page = korvale-gui ] ||
    fail "no man page $page(1)"
done
zcat "$root/usr/share/man/man1/korvale.1.gz" | grep -q '^\.SS "korvale run"' ||
  fail "korvale(1) does not describe korvale run"
bash -n "$root/usr/share/bash-completion/completions/korvale" || fail "the completion is not bash"
[ -f "$root/usr/share/doc/korvale/examples/granite_prism.Int" ] || fail "no packaged example"
for program in "$root"/usr/bin/*; do
  if readelf -d "$program" | grep -Eq 'RPATH|RUNPATH'; then
    fail "$(basename "$program") has a run path: $(readelf -d "$program" | grep -E 'RPATH|RUNPATH')"
  fi
done

# ---- the unpacked programs, on their own ----------------------------------------
cat >"$work/run.sh" <<'EOF'
set -euo pipefail
root=$1 version=$2 work=$3
export HOME=$work/home XDG_CONFIG_HOME=$work/home/config LC_ALL=C.UTF-8
mkdir -p "$HOME"
[ "$("$root/usr/bin/korvale" --version)" = "korvale $version" ] || { echo "korvale --version"; exit 1; }
mkdir "$work/study"
cp "$root/usr/share/doc/korvale/examples/granite_prism.Int" "$work/study/"
"$root/usr/bin/korvale" run --quiet --set numEnvelopeRuns=3 "$work/study/granite_prism.Int"
[ "$(sed -n 2p "$work/study/granite_prism.Korvale")" = "Korvale v$version" ] ||
  { echo "the results file does not name version $version"; exit 1; }
if [ -x "$root/usr/bin/korvale-gui" ]; then
  export QT_QPA_PLATFORM=offscreen
  [ "$("$root/usr/bin/korvale-gui" --version)" = "Korvale $version" ] ||
    { echo "korvale-gui --version"; exit 1; }
  # The desktop program starts with the example listed and keeps running
  # (its resources and Qt's plug-ins found) until it is ended.
  status=0
  timeout 5 "$root/usr/bin/korvale-gui" "$work/study/granite_prism.Int" >"$work/gui.log" 2>&1 ||
    status=$?
  [ $status -eq 124 ] || { cat "$work/gui.log"; echo "korvale-gui ended with $status"; exit 1; }
fi
EOF
hide=""
if unshare -m true 2>/dev/null; then
  hide="mount -t tmpfs none '$build' && mount -t tmpfs none '$source' &&"
else
  echo "package: no private mount namespace here; the build tree stays visible" >&2
fi
runner=(bash -c "$hide bash '$work/run.sh' '$root' '$version' '$work'")
[ -n "$hide" ] && runner=(unshare -m "${runner[@]}")
"${runner[@]}" || fail "the unpacked programs did not work on their own"
echo "package: $(basename "$deb") builds, passes its checks and runs unpacked"
