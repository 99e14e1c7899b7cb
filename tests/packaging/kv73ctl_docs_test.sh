#!/usr/bin/env bash
# What a shell user meets beside the programs: the manual pages, made as the
# package makes them (help2man), and kv73ctl's bash completion, run against
# the built kv73ctl.
# Usage: kv73ctl_docs_test.sh SOURCE_DIR KV73CTL KV73CONFIG KV73SIM
set -uo pipefail

source_dir=$(realpath "$1")
declare -A programs=([kv73ctl]=$(realpath "$2") [kv73config]=$(realpath "$3") [kv73sim]=$(realpath "$4"))

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# --- manual pages ---------------------------------------------------------------

for name in "${!programs[@]}"; do
  page="$work/$name.1"
  help2man --no-info --include="$source_dir/packaging/man/$name.h2m" --output="$page" "${programs[$name]}" ||
    fail "help2man cannot make the page of $name"
  warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)"
  [ -z "$warnings" ] || fail "man $name warns: $warnings"
done
synopsis="$(LC_ALL=C.UTF-8 MANWIDTH=250 man -l "$work/kv73ctl.1" 2>/dev/null | sed -n '/^SYNOPSIS/,/^DESCRIPTION/p')"
for command in download upload verify show diff check journal help; do
  grep -q "^ *kv73ctl $command " <<<"$synopsis" || fail "the synopsis of kv73ctl has no line for $command: $synopsis"
done
LC_ALL=C.UTF-8 man -l "$work/kv73config.1" 2>/dev/null | grep -q "man kv73config" &&
  fail "the page of kv73config tells its reader to read it"

# --- bash completion -------------------------------------------------------------

files="$work/files"
mkdir -p "$files/sub" "$files/ports"
touch "$files/a.sf" "$files/B.SF" "$files/c.txt" "$files/ports/ttyX0"

# The completions of the last word, sorted, on one line.
completions() {
  (cd "$files" && PATH="$(dirname "${programs[kv73ctl]}"):$PATH" bash -c '
    source "$1"
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _kv73ctl
    [ ${#COMPREPLY[@]} -eq 0 ] || printf "%s\n" "${COMPREPLY[@]}"' _ "$source_dir/packaging/kv73ctl.bash-completion" kv73ctl "$@" |
    sort | tr '\n' ' ')
}

# expect COMPLETIONS WORD...: the last word is the one being completed.
expect() {
  local expected=$1
  shift
  local got
  got="$(completions "$@")"
  [ "$got" = "$expected" ] || fail "kv73ctl $*<TAB> completes '$got', not '$expected'"
}

file_options="--help --json --version "
expect "--help --version " --
expect "help " he
expect "check diff download journal show upload verify " help ""
expect "$file_options" show --
expect "$file_options" diff a.sf --
expect "$file_options" check --
expect "--help --json --max-time --port --verify --version --wait " download --
expect "--help --json --max-time --port --version --wait " verify --
expect "--help --image --json --max-time --output --port --version --wait " upload --
expect "B.SF a.sf ports sub " check ""
expect "B.SF a.sf ports sub " download --port com1 ""
expect "B.SF a.sf ports sub " upload -o ""
expect "B.SF a.sf c.txt ports sub " show ""
expect "ports/ttyX0 " download --port ports/
expect "com1 com2 com3 com4 com5 " download --port co
expect "/dev/null " upload --port /dev/nul
expect "" upload --wait ""
expect "journal " jo
expect "diff purge show " journal ""
expect "purge " journal pu
expect "--help --json --version " journal --
expect "--help --json --version " journal show --
expect "" journal show ""
expect "--help --json --version " journal diff 1 --
expect "" journal diff ""
expect "B.SF a.sf c.txt ports sub " journal diff 1 ""
expect "--all --before --json " journal purge ""
expect "--all --before --json " journal purge --
expect "--all " journal purge --a
expect "" journal purge --before ""

if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "manual pages and completion as a shell user meets them"
