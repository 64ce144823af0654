#!/usr/bin/env bash
# Checks the Debian package's rules on a build tree that already exists (nothing is built):
# CPack makes the .deb from what is built there (under umask 077, so modes cannot come from the
# builder's umask), then its file list, owners and modes (root, 0755 directories, 0644/0755 files,
# nothing setuid), that it has no maintainer scripts, its dependencies, the menu entry
# (desktop-file-validate), the AppStream metadata (appstreamcli) and the packaged korva, extracted
# into a temporary root, answering --version.
#   scripts/check-package.sh [BUILD_DIR]     (default build/release, the test command's release tree)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}

fail() { echo "check-package: $*" >&2; exit 1; }
[ -f "$build/CPackConfig.cmake" ] || fail "$build is not a configured build tree"
[ -x "$build/src/host/korva" ] || fail "$build/src/host/korva is not built"
for tool in cpack dpkg-deb dpkg-shlibdeps desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh)"
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
(umask 077 && cpack --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1) || { cat "$tmp/cpack.log" >&2; fail "cpack failed"; }
debs=("$tmp"/out/korva_*_amd64.deb)
[ -f "${debs[0]}" ] || fail "no korva_<version>_amd64.deb was made"
deb=${debs[0]}

id=br.com.korva.console
dpkg-deb --contents "$deb" | awk '{print $6}' >"$tmp/contents"
expected=(./usr/bin/korva
          "./usr/share/applications/$id.desktop"
          "./usr/share/metainfo/$id.metainfo.xml"
          "./usr/share/icons/hicolor/scalable/apps/$id.svg")
for size in 16 24 32 48 64 128 256; do
  expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/$id.png")
done
# The release console's modules (src/core/platform/modules.h).
module=
if [ -f "$build/src/host/libkorva-audio.so" ]; then
  module=./usr/lib/korva/modules/libkorva-audio.so
  expected+=("$module" ./usr/lib/korva/modules/libkorva-charts.so)
fi
for f in "${expected[@]}"; do
  grep -qxF "$f" "$tmp/contents" || fail "the package has no $f"
done
if grep -q 'demo' "$tmp/contents"; then fail "the demo back end is in the package"; fi
# Owners and modes, as dpkg will create them: root's, and nothing but these three modes.
bad=$(dpkg-deb --contents "$deb" | awk '$2 != "root/root" ||
        !($1 == "drwxr-xr-x" || $1 == "-rw-r--r--" || $1 == "-rwxr-xr-x") { print $1, $2, $6 }')
[ -z "$bad" ] || fail "entries with another owner or mode:"$'\n'"$bad"
# The control part holds the package's description and checksums only: no script runs as root.
control=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -v '/$' | sort | tr '\n' ' ')
[ "$control" = "./control ./md5sums " ] || fail "the control part has more than control and md5sums: $control"
depends=$(dpkg-deb --field "$deb" Depends)
grep -q 'libqt6widgets6' <<<"$depends" || fail "Depends was not computed: $depends"
grep -q 'libqt6multimedia6' <<<"$depends" || fail "Depends misses the sound output's Qt Multimedia: $depends"

dpkg -x "$deb" "$tmp/root"
desktop-file-validate "$tmp/root/usr/share/applications/$id.desktop"
appstreamcli validate --no-net "$tmp/root/usr/share/metainfo/$id.metainfo.xml" >/dev/null
version=$(sed -n 's/^project(korva VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
# No desktop is needed for it, nor wanted.
answer=$(ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=none "$tmp/root/usr/bin/korva" --version)
[ "$answer" = "korva $version" ] || fail "the packaged korva --version said: $answer"
if [ -n "$module" ]; then
  # The packaged console finds and loads its sound module after the first frame.
  mkdir -p "$tmp/home" && chmod 700 "$tmp/home"
  HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" XDG_DATA_HOME="$tmp/home/.local/share" \
    XDG_RUNTIME_DIR="$tmp/home" KORVA_SUPERVISED=1 QT_QPA_PLATFORM=offscreen KORVA_BASE_URL=http://127.0.0.1:9 \
    "$tmp/root/usr/bin/korva" >"$tmp/console.log" 2>&1 &
  console=$!
  loaded=
  for _ in $(seq 1 50); do
    if grep -q 'libkorva-audio.so' "/proc/$console/maps" 2>/dev/null; then loaded=1; break; fi
    sleep 0.1
  done
  kill "$console" 2>/dev/null || true
  wait "$console" 2>/dev/null || true
  [ -n "$loaded" ] || { cat "$tmp/console.log" >&2; fail "the packaged console did not load its sound module"; }
fi
echo "package check passed: $(basename "$deb") ($(du -h "$deb" | cut -f1)), Depends: $depends"
