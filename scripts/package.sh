#!/usr/bin/env bash
# Installs what is missing, makes a Release build without the tests in
# build-package/ and the Debian package from it, and prints the package's path.
source "$(dirname "$0")/setup.sh"
PACKAGE_BUILD="$ROOT/build-package"

cmake -S "$ROOT" -B "$PACKAGE_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$PACKAGE_BUILD" -j"$(nproc)"
rm -f "$PACKAGE_BUILD"/kv73config_*.deb
(cd "$PACKAGE_BUILD" && cpack -G DEB >/dev/null)

echo
echo "Package built:"
ls "$PACKAGE_BUILD"/kv73config_*.deb
