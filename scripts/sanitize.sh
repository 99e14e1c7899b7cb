#!/usr/bin/env bash
# Installs what is missing, builds everything with Clang, the address and
# undefined-behaviour sanitizers and warnings as errors into build-sanitize/,
# and runs every test there.
source "$(dirname "$0")/setup.sh"
configure_sanitize_build
cmake --build "$SANITIZE_BUILD" -j"$(nproc)"
cd "$SANITIZE_BUILD"
ctest --output-on-failure -j"$(nproc)"
