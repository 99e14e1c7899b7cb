#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
source "$(dirname "$0")/setup.sh"
cd "$BUILD"
ctest --output-on-failure -j"$(nproc)"
