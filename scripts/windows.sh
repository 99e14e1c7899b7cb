#!/usr/bin/env bash
# The Windows programs: installs what the cross-build and Wine need, builds
# kv73config.exe, kv73ctl.exe, the installer and the portable zip into
# build-windows/, and runs the Windows tests under Wine, headless under Xvfb,
# in a Wine prefix of this run's own: the core's and the host's unit tests
# (ctest), both programs end to end against kv73sim through COM ports that
# Wine maps to its pseudo-terminals, and the installer. Then prints the
# benchmark figures.
source "$(dirname "$0")/setup.sh"

WIN_BUILD="$ROOT/build-windows"
PACKAGES=(
  g++-mingw-w64-x86-64-posix cmake ninja-build python3
  googletest           # GoogleTest's sources, built for Windows
  wine wine64 xvfb xauth
  fonts-wine           # "MS Sans Serif", the window's face
  nsis zip
)
install_missing_packages

# kv73sim runs natively, on pseudo-terminals; kv73ctl.exe prints what the
# Linux kv73ctl prints.
build_project kv73sim kv73ctl
SIM="$BUILD/tools/simunit/kv73sim"

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$ROOT" -B "$WIN_BUILD" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release --no-warn-unused-cli "${launcher[@]}" >/dev/null
# Every test program (the window's too, where the tree has it), and what the
# script itself runs.
mapfile -t targets < <(cmake --build "$WIN_BUILD" --target help | sed -n 's/^\([a-z0-9_]*_tests\):.*/\1/p')
targets+=(win_transfer_bench kv73_driver kv73ctl kv73ctl_driver)
have_window=false
if cmake --build "$WIN_BUILD" --target help | grep -q '^kv73config:'; then
  have_window=true
  targets+=(kv73config windows_installer windows_zip)
fi
build_in "$WIN_BUILD" "${targets[@]}"

# --- Wine, headless -----------------------------------------------------
WORK="$(mktemp -d "${TMPDIR:-/tmp}/kv73-windows.XXXXXX")"
pids=()
cleanup() {
  local status=$?
  [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null || true
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$WORK"
  exit $status
}
trap cleanup EXIT

display=90
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -noreset -screen 0 1280x1024x24 >"$WORK/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
export DISPLAY=":$display"
# No Mono or Gecko offer (a dialog that waits forever), and no menu entries
# of the installed program in this user's own desktop menu.
export WINEPREFIX="$WORK/prefix" WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" WINEDEBUG=-all
export WINEARCH=win64
wineboot -i >"$WORK/wineboot.log" 2>&1
# Debian's Wine does not find its own fonts: without them it draws the window
# in a wider face, and the longest texts no longer fit their controls.
cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"

# Windows paths of the files the programs share with this script.
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }

# Simulated units, each on a COM port of the prefix (HKLM\Software\Wine\Ports
# also lists them in HARDWARE\DEVICEMAP\SERIALCOMM, as Windows does).
start_sim() {  # NAME COM ARGS...: the unit's log is $WORK/NAME.log
  local name=$1 com=$2
  shift 2
  "$SIM" --link="$WORK/$name" --log="$WORK/$name.log" "$@" >"$WORK/$name.out" 2>&1 &
  pids+=($!)
  eval "pid_$name=$!"
  for _ in $(seq 100); do [ -e "$WORK/$name" ] && break; sleep 0.05; done
  wine reg add 'HKLM\Software\Wine\Ports' /v "$com" /d "$WORK/$name" /f >/dev/null 2>&1
  ln -sfn "$WORK/$name" "$WINEPREFIX/dosdevices/${com,,}"
}
start_sim answering COM7 --memory="$WORK/answering.mem"
start_sim silent COM8 --stop-after=3
start_sim dying COM9
start_sim window COM11 --memory="$WORK/window.mem" --short=6
start_sim window_silent COM12 --stop-after=3
start_sim paced COM13 --paced
start_sim whole COM14
# kv73ctl.exe's units: four at once in its tests, eight in its benchmark.
for n in 1 2 3 4 5 6 7 8; do
  start_sim "ctl$n" "COM2$n" --paced --memory="$WORK/ctl$n.mem"
done
# Units never switched on: kv73ctl.exe waits for them until interrupted.
start_sim ctl_off1 COM31 --switch-on=signal
start_sim ctl_off2 COM32 --switch-on=signal
mkdir -p "$WORK/folder"
ln -sfn "$WORK/folder" "$WINEPREFIX/dosdevices/com10"
wine reg add 'HKLM\Software\Wine\Ports' /v COM10 /d "$WORK/folder" /f >/dev/null 2>&1
# The port services read the list when the prefix starts. The server and
# the services then stay up, so a program starts without starting them;
# they are started here, apart from ctest's output pipes, which it would
# otherwise wait on until they ended.
wine_server_up() {
  wineserver -p
  wine cmd /c exit </dev/null >/dev/null 2>&1
}
# Ends the server that stays up; from then on the server ends with the last
# program, so that `wineserver -w` waits for a program and every process it
# started.
wine_server_down() {
  wineserver -k 2>/dev/null || true
  wineserver -w
}
wine_server_down
wine_server_up

# The dying unit's line is hung up once the test has its port open.
(for _ in $(seq 1200); do [ -e "$WORK/dying.ready" ] && break; sleep 0.1; done; kill "$pid_dying" 2>/dev/null) &
pids+=($!)

echo "=== Windows unit and host tests (Wine)"
(
  cd "$WIN_BUILD"
  KV73_SIM_PORT=COM7 KV73_SIM_MEMORY="$(winpath "$WORK/answering.mem")" KV73_SIM_PACED=COM13 KV73_SIM_SILENT=COM8 \
    KV73_SIM_DYING=COM9 KV73_SIM_DYING_READY="$(winpath "$WORK/dying.ready")" KV73_REFUSED=COM10 \
    ctest --output-on-failure
)

# One check: counts it in the caller's `ran` and `bad`.
expect() {  # WHAT COMMAND...: a failure shows what the command said
  local what=$1 said
  shift
  ran=$((ran + 1))
  if said=$("$@" 2>&1); then
    echo "ok: $what"
  else
    echo "FAILED: $what"
    [ -n "$said" ] && printf '%s\n' "$said" | head -5 | sed 's/^/    /'
    bad=$((bad + 1))
  fi
}

# The installer, silently and with its folder in PATH (/PATH): the files,
# the Start-menu entry, the .sf type, the PATH entry and the uninstall
# entry; the installed programs start, and a double-clicked profile opens
# the window; the silent uninstall leaves no file, no key and no PATH entry.
check_installer() {  # SETUP DRIVER PROFILE
  local setup=$1 driver=$2 profile=$3 ran=0 bad=0
  local dir="$WINEPREFIX/drive_c/Program Files/KV73 Settings Tool"
  local lnk="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/KV73 Settings Tool.lnk"
  local keys=('HKLM\Software\Classes\.sf' 'HKLM\Software\Classes\KV73.SettingsProfile'
    'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\KV73SettingsTool')
  local environment='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
  reg_has() {  # KEY TEXT QUERY-ARGS...: the key's value holds TEXT
    local key=$1 text=$2 said
    shift 2
    said=$(wine reg query "$key" "$@" 2>&1)
    grep -qF -- "$text" <<<"$said" || { printf '%s\n' "$said"; return 1; }
  }
  # `wine` may return while the installer, or a process it started, still
  # writes, and the uninstaller runs on from a copy of itself: each is
  # waited for until every process of the prefix has ended, which
  # `wineserver -w` tells, never for a time.
  wine_server_down
  wine "$setup" /S /PATH
  wineserver -w
  expect "the programs, README and uninstaller are in Program Files" \
    test -f "$dir/kv73config.exe" -a -f "$dir/kv73ctl.exe" -a -f "$dir/README.md" -a -f "$dir/uninstall.exe"
  expect "/PATH puts the folder in PATH, after what was there" \
    reg_has "$environment" 'WindowsPowershell\v1.0;C:\Program Files\KV73 Settings Tool' /v PATH
  expect "the installed kv73ctl.exe runs" wine "$dir/kv73ctl.exe" --version
  expect "the Start-menu entry \"KV73 Settings Tool\"" test -f "$lnk"
  expect ".sf is the profile type" reg_has "${keys[0]}" KV73.SettingsProfile /ve
  expect "a profile opens as \"kv73config.exe\" \"%1\"" \
    reg_has "${keys[1]}\\shell\\open\\command" 'KV73 Settings Tool\kv73config.exe" "%1"' /ve
  expect "the uninstaller is registered" reg_has "${keys[2]}" uninstall.exe /v UninstallString
  expect "the installed program opens a profile" \
    wine "$driver" open 'C:\Program Files\KV73 Settings Tool\kv73config.exe' "$profile"
  expect "a double-clicked profile opens in the program" wine "$driver" open shell "$profile"
  expect "the uninstaller shows the program's icon" \
    env KV73_UNINSTALLER='C:\Program Files\KV73 Settings Tool\uninstall.exe' \
    wine "$WIN_BUILD/tests/win32/win_package_tests.exe" --gtest_filter=Installer.UninstallerShowsTheProgramsIcon

  wineserver -w # the programs the checks opened have ended
  wine "$dir/uninstall.exe" /S
  wineserver -w
  expect "the uninstall leaves no file in Program Files" test ! -e "$dir"
  expect "the uninstall removes the Start-menu entry" test ! -e "$lnk"
  for key in "${keys[@]}"; do
    expect "the uninstall removes $key" sh -c "! wine reg query '$key' >/dev/null 2>&1"
  done
  expect "the uninstall takes the folder out of PATH, and only it" \
    sh -c "wine reg query '$environment' /v PATH | grep -qF 'system32\wbem;' &&
      ! wine reg query '$environment' /v PATH | grep -qF 'KV73 Settings Tool'"

  # Without /PATH (the box left unticked) PATH stays as it was.
  wine "$setup" /S
  wineserver -w
  expect "without /PATH the installer leaves PATH alone" \
    sh -c "! wine reg query '$environment' /v PATH | grep -qF 'KV73 Settings Tool'"
  wine "$dir/uninstall.exe" /S
  wineserver -w
  expect "and that uninstall too leaves no file" test ! -e "$dir"
  echo "installer: $((ran - bad)) passed, $bad failed"
  wine_server_up
  [ $bad -eq 0 ]
}

# kv73ctl.exe: a download with its verification, a verify and an upload to
# four units at once, their ports named each way the window takes them; the
# JSON of a port that does not exist; Ctrl+C at the console while two units
# are awaited. (Wine sends no Ctrl+Break to a console program: that key, and
# a closed console, take the same way in the program as Ctrl+C.) The
# profile's name holds a Norwegian letter. What they did is in the journal.
check_ctl() {  # PROFILE
  local profile=$1 ran=0 bad=0
  local ctl="$WIN_BUILD/tools/kv73ctl/kv73ctl.exe" ctl_driver="$WIN_BUILD/tests/win32/kv73ctl_driver.exe"
  local ports=(--port COM21 --port com22 --port '\\.\COM23' --port COM24)
  ctl_json() {  # NAME STATUS ARGUMENT...: the exit status is STATUS; the JSON is in $WORK/NAME.json
    local name=$1 want=$2 status=0
    shift 2
    wine "$@" >"$WORK/$name.json" || status=$?
    [ "$status" -eq "$want" ] || { echo "exit status $status, not $want"; head -40 "$WORK/$name.json"; return 1; }
  }
  count() {  # N TEXT FILE: FILE holds TEXT on N lines
    [ "$(grep -cF -- "$2" "$3")" -eq "$1" ] || { echo "not $1 lines of: $2"; head -40 "$3"; return 1; }
  }
  expect "download --verify to four units at once" \
    ctl_json ctl-download 0 "$ctl" download "${ports[@]}" --verify --json "$(winpath "$profile")"
  expect "every unit holds the profile, read back" count 4 '"result": "success"' "$WORK/ctl-download.json"
  expect "verify of four units at once" ctl_json ctl-verify 0 "$ctl" verify "${ports[@]}" --json "$(winpath "$profile")"
  expect "upload from four units at once" \
    ctl_json ctl-upload 0 "$ctl" upload "${ports[@]}" --json -o "$(winpath "$WORK/up.sf")"
  expect "each upload is saved under its port's name, with the profile's number" \
    count 4 'own=+4791234567' <(cat "$WORK/up-COM21.sf" "$WORK/up-com22.sf" "$WORK/up-__._COM23.sf" "$WORK/up-COM24.sf")
  # Each unit's download, its read-back, the verify and the upload, on record
  # in the journal under the user's local application data.
  expect "the journal lists what each unit was given and read" \
    ctl_json ctl-journal 0 "$ctl" journal --json
  local port
  for port in COM21 com22 COM24; do
    expect "four records of $port" count 4 "\"port\": \"$port\"" "$WORK/ctl-journal.json"
  done
  # Help, tables, JSON and a usage error, byte for byte, with the file
  # names as given (the profile's name is UTF-8 in the JSON).
  same_as_linux() {  # ARGUMENT...
    local name
    name=$(basename "$profile")
    diff <(cd "$WORK" && wine "$ctl" "${@//PROFILE/$name}" 2>&1; echo "exit status $?") \
      <(cd "$WORK" && "$BUILD/tools/kv73ctl/kv73ctl" "${@//PROFILE/$name}" 2>&1; echo "exit status $?")
  }
  local same
  for same in "--help" "help upload" "show PROFILE" "show --json PROFILE" "check --json PROFILE" \
    "diff PROFILE up-COM21.sf" "diff --json PROFILE up-COM21.sf" "verify --json PROFILE"; do
    # shellcheck disable=SC2086 # the words of the command line
    expect "kv73ctl.exe $same: as on Linux" same_as_linux $same
  done
  expect "a port that does not exist: port-error, status 3" \
    ctl_json ctl-noport 3 "$ctl" download --json --port COM99 "$(winpath "$profile")"
  expect "its JSON names the port and the failure" \
    sh -c "grep -qF '\"result\": \"port-error\"' '$WORK/ctl-noport.json' && grep -qF COM99 '$WORK/ctl-noport.json'"
  expect "Ctrl+C stops both waits: status 130" ctl_json ctl-interrupt 130 "$ctl_driver" interrupt "$ctl" \
    download --json --port COM31 --port COM32 "$(winpath "$profile")"
  expect "each unit is interrupted, its port closed" count 2 '"result": "interrupted"' "$WORK/ctl-interrupt.json"
  echo "kv73ctl.exe: $((ran - bad)) passed, $bad failed"
  [ $bad -eq 0 ]
}

failures=0
echo "=== kv73ctl.exe end to end (Wine)"
ctl_profile="$(printf "$WORK/Bj\xc3\xb8rnstad-ctl.sf")"
printf '[TEL]\r\nown=+4791234567\r\n[HFQ]\r\nh1=Brann i kj\xe6lleren\r\n[SYS]\r\nmm=1234\r\nxjsj=12\r\n' >"$ctl_profile"
check_ctl "$ctl_profile" || failures=$((failures + 1))

if $have_window; then
  driver="$WIN_BUILD/tests/win32/kv73_driver.exe"
  exe="$WIN_BUILD/src/win32/window/kv73config.exe"
  profile="$WORK/Bj\xc3\xb8rnstad.sf"
  profile="$(printf "$profile")"
  {
    printf '[TEL]\r\nown=+4791234567\r\n[HFQ]\r\nh1=Brann i kjelleren\r\n[SYS]\r\nmm=1234\r\nxjsj=12\r\n'
  } >"$profile"

  echo "=== kv73config.exe end to end (Wine)"
  wine "$driver" transfer "$exe" "$profile" COM11 "$WORK/window.mem" "$WORK/window.log" COM12 | tee "$WORK/e2e.txt" ||
    failures=$((failures + 1))
  wine "$driver" arguments "$exe" || failures=$((failures + 1))

  echo "=== installer and zip (Wine)"
  zip_has() {  # ZIP NAME...: the zip holds each NAME
    local listing
    listing=$(python3 -m zipfile -l "$1")
    shift
    for name in "$@"; do grep -q "^$name " <<<"$listing" || { printf '%s\n' "$listing"; return 1; }; done
  }
  ran=0 bad=0
  expect "the portable zip holds both programs and the README" \
    zip_has "$(ls "$WIN_BUILD"/kv73config-*-portable.zip)" kv73config.exe kv73ctl.exe README.md
  [ $bad -eq 0 ] || failures=$((failures + 1))
  check_installer "$(ls "$WIN_BUILD"/kv73config-*-setup.exe)" "$driver" "$profile" ||
    failures=$((failures + 1))
else
  echo "=== kv73config.exe end to end and installer: skipped, this tree has no window (src/win32/window)"
fi

echo "=== benchmark (Wine, kv73sim paced at 38400 baud and unpaced)"
wine "$WIN_BUILD/tests/win32/win_transfer_bench.exe" COM13 "$(winpath "$WORK/paced.log")" \
  COM14 "$(winpath "$WORK/whole.log")"
echo
bench_units=()
for n in 1 2 3 4 5 6 7 8; do bench_units+=("COM2$n" "$(winpath "$WORK/ctl$n.log")"); done
wine "$WIN_BUILD/tests/win32/kv73ctl_driver.exe" bench "$WIN_BUILD/tools/kv73ctl/kv73ctl.exe" \
  "$(winpath "$ctl_profile")" "$(winpath "$WORK")" "${bench_units[@]}" || failures=$((failures + 1))
# The program as linked, and as it ships: stripped, its symbols beside it.
sizes=("kv73config.exe as linked" "$WIN_BUILD/src/win32/window/kv73config.exe"
  "kv73config.exe as shipped" "$WIN_BUILD/kv73config.exe"
  "its symbols, not shipped" "$WIN_BUILD/kv73config.exe.debug"
  "kv73ctl.exe as linked" "$WIN_BUILD/tools/kv73ctl/kv73ctl.exe"
  "kv73ctl.exe as shipped" "$WIN_BUILD/kv73ctl.exe"
  "its symbols, not shipped" "$WIN_BUILD/kv73ctl.exe.debug")
for f in "$WIN_BUILD"/kv73config-*-setup.exe "$WIN_BUILD"/kv73config-*-portable.zip; do sizes+=("$(basename "$f")" "$f"); done
for ((i = 0; i < ${#sizes[@]}; i += 2)); do
  [ -e "${sizes[i + 1]}" ] && printf '%-32s %8d bytes\n' "${sizes[i]}" "$(stat -c %s "${sizes[i + 1]}")"
done
[ -e "$WORK/e2e.txt" ] && grep 'window shown after' "$WORK/e2e.txt" | head -1

exit $failures
