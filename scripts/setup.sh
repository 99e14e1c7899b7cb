# Sourced by run.sh, test.sh and package.sh: installs what the build needs on
# Debian and provides build_project, which configures and builds into build/.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build"

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev libgl-dev
  libgtest-dev libgmock-dev
  xvfb xauth
  fonts-liberation  # Liberation Sans Narrow, the window's face (fonts-liberation2 lacks it)
  dpkg-dev file desktop-file-utils shared-mime-info
  help2man  # the manual pages, from each program's --help (packaging/man)
  lintian appstream  # the package test checks the package and its AppStream metadata
  clang libclang-rt-dev  # the sanitizer build and libFuzzer (sanitize.sh, fuzz.sh)
  clang-format clang-tidy  # the layout and the naming rule (style.sh)
)

install_missing_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Builds the given targets, or everything, in the given build folder.
build_in() {
  local build=$1 targets=()
  shift
  for t in "$@"; do targets+=(--target "$t"); done
  cmake --build "$build" -j"$(nproc)" "${targets[@]}"
}

# Builds the given targets, or everything.
build_project() {
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  build_in "$BUILD" "$@"
}

# build-sanitize/: Clang with the sanitizers, warnings as errors and the fuzz
# targets. Optimised a little and with line tables only: the tests run
# faster, it compiles in half the time of -O2 -g, and reports still name
# files and lines.
SANITIZE_BUILD="$ROOT/build-sanitize"
configure_sanitize_build() {
  cmake -S "$ROOT" -B "$SANITIZE_BUILD" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -gline-tables-only" \
    -DKV73_SANITIZE=ON -DKV73_WERROR=ON -DKV73_FUZZ=ON >/dev/null
}

install_missing_packages
