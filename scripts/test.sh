#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
source "$(dirname "$0")/setup.sh"
build_project
cd "$BUILD"
ctest --output-on-failure -j"$(nproc)"
