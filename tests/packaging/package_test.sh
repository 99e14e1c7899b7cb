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
# The programs' journal and settings stay in the scratch folder.
export XDG_STATE_HOME="$work/state" XDG_CONFIG_HOME="$work/config"
manifest="$build/install_manifest.txt"
# cpack's install step writes this file into the build tree.
[ -e "$manifest" ] && cp -p "$manifest" "$work/manifest.saved"
window_pid=
sim_pid=
cleanup() {
  for pid in $window_pid $sim_pid; do
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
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

# --- its documents -------------------------------------------------------------

doc="$root/usr/share/doc/kv73config"
guide="$doc/user-guide.md"
[ -f "$guide" ] || fail "usr/share/doc/kv73config/user-guide.md is missing"
grep -q dialout "$guide" 2>/dev/null || fail "the user's guide does not say how to get serial port access"
grep -q 'build/' "$guide" 2>/dev/null && fail "the user's guide speaks of the build tree"
[ -e "$doc/README.md" ] && fail "the developers' README is installed"
head -n 1 "$doc/copyright" 2>/dev/null |
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "usr/share/doc/kv73config/copyright is missing or not machine-readable"
changelog_version="$(gzip -dc "$doc/changelog.gz" 2>/dev/null | dpkg-parsechangelog -l - -S Version 2>/dev/null)"
[ "$changelog_version" = "$(field Version)" ] ||
  fail "changelog.gz's latest entry is '$changelog_version', the package's version $(field Version)"
for p in "${PROGRAMS[@]}"; do
  page="$root/usr/share/man/man1/$p.1.gz"
  if [ -f "$page" ]; then
    warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)"
    [ -z "$warnings" ] || fail "man $p warns: $warnings"
  else
    fail "usr/share/man/man1/$p.1.gz is missing"
  fi
done
for section in "JSON OUTPUT" "EXAMPLES" "EXIT STATUS|Exit status"; do
  gzip -dc "$root/usr/share/man/man1/kv73ctl.1.gz" 2>/dev/null | grep -qE "^\.S[HS] \"?($section)" ||
    fail "man kv73ctl has no section '$section'"
done

# The metadata a software centre lists the tool by: valid, naming the desktop
# entry and the file type.
metainfo=("$root"/usr/share/metainfo/*.metainfo.xml)
if [ -f "${metainfo[0]}" ]; then
  appstreamcli validate --no-net "${metainfo[0]}" >"$work/appstream.log" 2>&1 ||
    fail "appstreamcli validate rejects the metadata: $(cat "$work/appstream.log")"
  grep -q "<launchable type=\"desktop-id\">kv73config.desktop</launchable>" "${metainfo[0]}" ||
    fail "the metadata does not launch kv73config.desktop"
  grep -q "<mediatype>$(entry MimeType | cut -d';' -f1)</mediatype>" "${metainfo[0]}" ||
    fail "the metadata does not name the .sf file type"
  grep -q "<release version=\"$(field Version)\"" "${metainfo[0]}" ||
    fail "the metadata's release is not $(field Version)"
else
  fail "usr/share/metainfo holds no metadata"
fi

# lintian: no error and no warning; what it says is printed.
lintian --tag-display-limit 0 --display-info "$deb" >"$work/lintian.log" 2>&1
echo "lintian:"
sed 's/^/  /' "$work/lintian.log"
grep -qE '^[EW]: ' "$work/lintian.log" && fail "lintian finds errors or warnings"

# --- its programs, run from the extracted copy ---------------------------------

# --help and --version on standard output, with no display.
for p in "${PROGRAMS[@]}"; do
  for option in --help --version; do
    out="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/$p" "$option" 2>"$work/err")"
    rc=$?
    [ $rc -eq 0 ] && [ -n "$out" ] && [ ! -s "$work/err" ] ||
      fail "$p $option exits $rc, prints '${out:0:40}' and on standard error '$(cat "$work/err")'"
  done
  version_line="$("$root/usr/bin/$p" --version 2>/dev/null | head -n 1)"
  [ "$version_line" = "$p $(field Version)" ] || fail "$p --version says '$version_line'"
  "$root/usr/bin/$p" --version 2>/dev/null | grep -q 'GPLv3+' || fail "$p --version names no licence"
done

completion="$root/usr/share/bash-completion/completions/kv73ctl"
if [ -f "$completion" ]; then
  completed="$(PATH="$root/usr/bin:$PATH" bash -c '
    source "$1"
    COMP_WORDS=(kv73ctl up); COMP_CWORD=1; _kv73ctl; echo "${COMPREPLY[*]}"
    COMP_WORDS=(kv73ctl upload --i); COMP_CWORD=2; _kv73ctl; echo "${COMPREPLY[*]}"
    COMP_WORDS=(kv73ctl download --port co); COMP_CWORD=3; _kv73ctl; echo "${COMPREPLY[*]}"' _ "$completion")"
  [ "$completed" = "$(printf 'upload\n--image\ncom1 com2 com3 com4 com5')" ] ||
    fail "bash completion of kv73ctl gives: $completed"
else
  fail "usr/share/bash-completion/completions/kv73ctl is missing"
fi

# kv73ctl against the packaged kv73sim: a profile through standard output and
# standard input, and progress without escape codes where they are unwanted.
sim_link="$work/unit"
"$root/usr/bin/kv73sim" --link="$sim_link" >"$work/sim.out" 2>&1 &
sim_pid=$!
for _ in $(seq 50); do [ -e "$sim_link" ] && break; sleep 0.1; done
ctl="$root/usr/bin/kv73ctl"
"$ctl" upload --port "$sim_link" -o - >"$work/held.sf" 2>"$work/upload.err" ||
  fail "upload -o - fails: $(cat "$work/upload.err")"
"$ctl" diff - "$work/held.sf" <"$work/held.sf" >/dev/null 2>&1 || fail "diff of - and the same profile differs"
grep -q '^\[COM\]' "$work/held.sf" || fail "upload -o - writes no profile: $(head -c 200 "$work/held.sf")"
escape_codes() { TERM=$1 NO_COLOR=$2 script -qec "'$ctl' download --port '$sim_link' '$work/held.sf'" /dev/null | grep -c $'\e'; }
[ "$(escape_codes xterm '')" -gt 0 ] || fail "no escape codes on a terminal: the check below proves nothing"
[ "$(escape_codes dumb '')" -eq 0 ] || fail "escape codes with TERM=dumb"
[ "$(escape_codes xterm 1)" -eq 0 ] || fail "escape codes with NO_COLOR set"
kill "$sim_pid"
wait "$sim_pid" 2>/dev/null
sim_pid=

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
