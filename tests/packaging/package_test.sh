#!/usr/bin/env bash
# Makes the Debian package from an already built build tree into a temporary
# folder, checks what it holds and what it depends on, then runs its programs
# from an extracted copy.
# Usage: package_test.sh CPACK BUILD_DIR
set -uo pipefail

cpack_cmd=$1
build=$2

PROGRAMS=(kv73config kv73sim kv73ctl)
ICON_SIZES=(16 24 32 48 64 128 256)
QT_RUNTIME=(libqt6core6 libqt6gui6 libqt6widgets6 libqt6serialport6 qt6-qpa-plugins)

work="$(mktemp -d)"
manifest="$build/install_manifest.txt"
# cpack's install step writes this file into the build tree.
[ -e "$manifest" ] && cp -p "$manifest" "$work/manifest.saved"
window_pid=
cleanup() {
  if [ -n "$window_pid" ]; then
    kill "$window_pid" 2>/dev/null
    wait "$window_pid" 2>/dev/null
  fi
  if [ -e "$work/manifest.saved" ]; then
    cp -p "$work/manifest.saved" "$manifest"
  else
    rm -f "$manifest"
  fi
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# --- the package -------------------------------------------------------------

if ! "$cpack_cmd" -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  echo "FAIL: cpack did not make the package" >&2
  exit 1
fi
shopt -s nullglob
debs=("$work/out"/*.deb)
shopt -u nullglob
if [ ${#debs[@]} -ne 1 ]; then
  echo "FAIL: expected one .deb, found: ${debs[*]:-none}" >&2
  exit 1
fi
deb="${debs[0]}"
field() { dpkg-deb -f "$deb" "$1"; }

[ "$(field Package)" = kv73config ] || fail "package name is '$(field Package)'"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] ||
  fail "architecture is '$(field Architecture)'"
expected_name="kv73config_$(field Version)_$(field Architecture).deb"
[ "$(basename "$deb")" = "$expected_name" ] ||
  fail "file is named $(basename "$deb"), not $expected_name"

# --- what it depends on ------------------------------------------------------

depends="$(field Depends)"
echo "Depends: $depends"
declare -A depended=()
IFS=',' read -ra groups <<<"$depends"
for group in "${groups[@]}"; do
  installed=no
  IFS='|' read -ra alternatives <<<"$group"
  for alt in "${alternatives[@]}"; do
    name="$(sed -E 's/\(.*\)//; s/:any//; s/[[:space:]]//g' <<<"$alt")"
    depended[$name]=1
    case "$name" in *-dev) fail "depends on the development package $name" ;; esac
    dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q "install ok installed" && installed=yes
  done
  [ $installed = yes ] || fail "no package of '$group' is installed here: the package could not be installed"
done
for p in "${QT_RUNTIME[@]}"; do
  [ -n "${depended[$p]:-}" ] || fail "does not depend on $p"
done

# --- its files ---------------------------------------------------------------

root="$work/root"
dpkg-deb -x "$deb" "$root" || { echo "FAIL: dpkg-deb -x" >&2; exit 1; }

for p in "${PROGRAMS[@]}"; do
  [ -f "$root/usr/bin/$p" ] && [ -x "$root/usr/bin/$p" ] || fail "usr/bin/$p is missing or not executable"
  if readelf -d "$root/usr/bin/$p" 2>/dev/null | grep -qE 'RPATH|RUNPATH'; then
    fail "usr/bin/$p carries a library search path: $(readelf -d "$root/usr/bin/$p" | grep -E 'RPATH|RUNPATH')"
  fi
done
in_bin="$(cd "$root/usr/bin" && ls | sort | tr '\n' ' ')"
expected_bin="$(printf '%s\n' "${PROGRAMS[@]}" | sort | tr '\n' ' ')"
[ "$in_bin" = "$expected_bin" ] || fail "usr/bin holds '$in_bin', expected '$expected_bin'"

desktop="$root/usr/share/applications/kv73config.desktop"
if [ -f "$desktop" ]; then
  validation="$(desktop-file-validate "$desktop" 2>&1)" || fail "desktop-file-validate rejects the desktop entry"
  [ -z "$validation" ] || fail "desktop-file-validate says: $validation"
else
  fail "usr/share/applications/kv73config.desktop is missing"
fi
entry() { sed -n "s/^$1=//p" "$desktop" 2>/dev/null | head -n 1; }

exec_program="$(entry Exec | cut -d' ' -f1)"
[ -n "$exec_program" ] && [ -x "$root/usr/bin/$exec_program" ] ||
  fail "the desktop entry starts '$exec_program', which is not in usr/bin"
[[ " $(entry Exec) " == *" %f "* ]] || fail "the desktop entry's Exec takes no file argument: $(entry Exec)"

icon="$(entry Icon)"
hicolor="$root/usr/share/icons/hicolor"
[ -f "$hicolor/scalable/apps/$icon.svg" ] || fail "icon '$icon' has no scalable/apps/$icon.svg"
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ print $3 * 256 + $4 "x" $7 * 256 + $8 }'; }
for size in "${ICON_SIZES[@]}"; do
  png="$hicolor/${size}x${size}/apps/$icon.png"
  if [ ! -f "$png" ]; then
    fail "icon '$icon' has no ${size}x${size}/apps/$icon.png"
  elif [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" != 89504e470d0a1a0a ]; then
    fail "${size}x${size}/apps/$icon.png is not a PNG"
  elif [ "$(png_size "$png")" != "${size}x${size}" ]; then
    fail "${size}x${size}/apps/$icon.png is $(png_size "$png") pixels"
  fi
done

# The file type, built into a database of its own, must map *.sf to the type
# the desktop entry opens.
mime_xml="$root/usr/share/mime/packages/kv73config.xml"
if [ -f "$mime_xml" ]; then
  mkdir -p "$work/mime/packages"
  cp "$mime_xml" "$work/mime/packages/"
  update-mime-database "$work/mime" >"$work/mime.log" 2>&1
  mime_type="$(entry MimeType | cut -d';' -f1)"
  grep -qx "50:$mime_type:\*\.sf" "$work/mime/globs2" 2>/dev/null ||
    fail "the file type does not map *.sf to '$mime_type': $(cat "$work/mime.log")"
else
  fail "usr/share/mime/packages/kv73config.xml is missing"
fi

readme="$root/usr/share/doc/kv73config/README.md"
[ -f "$readme" ] || fail "usr/share/doc/kv73config/README.md is missing"
grep -q dialout "$readme" 2>/dev/null || fail "the README does not say how to get serial port access"

# --- its programs, run from the extracted copy ---------------------------------

sim_out="$("$root/usr/bin/kv73sim" --help 2>&1)"
sim_rc=$?
[ $sim_rc -eq 0 ] || fail "kv73sim --help exits $sim_rc"
grep -q '^Usage: kv73sim' <<<"$sim_out" || fail "kv73sim --help prints no usage: $sim_out"

QT_QPA_PLATFORM=offscreen "$root/usr/bin/kv73config" >"$work/window.log" 2>&1 &
window_pid=$!
sleep 2
if kill -0 "$window_pid" 2>/dev/null; then
  kill -TERM "$window_pid"
  wait "$window_pid"
  window_rc=$?
  window_pid=
  [ $window_rc -eq 143 ] ||
    fail "the window ended with $window_rc, not by SIGTERM: $(cat "$work/window.log")"
else
  wait "$window_pid"
  window_rc=$?
  window_pid=
  fail "the window ended by itself with $window_rc: $(cat "$work/window.log")"
fi

echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"
if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
