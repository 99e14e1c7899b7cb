#!/usr/bin/env bash
# Installs what is missing, builds into build/ (clang-tidy needs its compile
# commands and generated headers), then checks every source against
# .clang-format and the naming rule of .clang-tidy. Prints what differs and
# fails when anything does. With --fix, rewrites the files instead.
source "$(dirname "$0")/setup.sh"
fix=0
[ "${1:-}" = --fix ] && fix=1
build_project
cd "$ROOT"
mapfile -t sources < <(git ls-files '*.cpp' '*.h')

if [ "$fix" -eq 1 ]; then
  clang-format -i "${sources[@]}"
  run-clang-tidy -p "$BUILD" -quiet -fix "$ROOT/(src|tools|tests)/" >/dev/null
  exit 0
fi

failed=0
echo "=== layout (.clang-format)"
clang-format --dry-run --Werror "${sources[@]}" || failed=1
echo "=== naming rule (.clang-tidy)"
if ! run-clang-tidy -p "$BUILD" -quiet "$ROOT/(src|tools|tests)/" >"$BUILD/tidy.log" 2>&1 \
    || grep -q "warning:" "$BUILD/tidy.log"; then
  sed 's/\x1b\[[0-9;]*m//g' "$BUILD/tidy.log" | grep "warning:\|error:" | sort -u | head -60
  failed=1
fi
[ "$failed" -eq 0 ] && echo "layout and names as the rules say"
if [ "$failed" -ne 0 ]; then
  echo "bash scripts/style.sh --fix rewrites the files (check the renames: comments keep old names)"
fi
exit "$failed"
